// The public BSI and ETSI eMRTD test sets, read from the shared test data.

#include <openssl/x509.h>

#include <chrono>

#include <gtest/gtest.h>

#include "chip_test_bytes.hpp"
#include "passport/nfc_passport_model.hpp"
#include "passport/reader_data_groups.hpp"
#include "support/emrtd_reference.hpp"

namespace ardenlume {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;
using testing::readEmrtdReferenceFile;

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in a test
// body; inside a helper it would leave the helper and the test would run on.
#define SKIP_WITHOUT_REFERENCE_SETS() \
  if (testing::emrtdReferenceDirectory().empty()) GTEST_SKIP() << testing::kEmrtdReferenceMissing

struct ReferenceSet {
  std::string name;
  std::vector<std::string> files;  // data groups as stored in the set
  Date insideValidity;             // the signer certificate expired long ago
  // Expected result by data group number: true where the hash of the stored bytes equals the one
  // listed in the SOD.
  std::map<int, bool> hashes;
};

const std::vector<ReferenceSet>& referenceSetList() {
  static const std::vector<ReferenceSet> sets = {
      {"bsi", {"bsi/DG1.bin", "bsi/DG2.bin", "bsi/DG14.bin"}, sys_days{2014y / 6 / 1},
       {{1, true}, {2, true}, {14, true}}},
      // The ETSI set shares the BSI face (same bytes, same hash).
      {"etsi", {"etsi/DG1.bin", "bsi/DG2.bin", "etsi/DG14.bin", "etsi/DG15.bin"}, sys_days{2012y / 1 / 1},
       {{1, true}, {2, true}, {14, true}, {15, true}}},
  };
  return sets;
}

// The SOD is named apart from the data groups, so a test can pair the groups of one set with the
// signed hashes of another.
std::unique_ptr<NFCPassportModel> readSet(const ReferenceSet& set, const std::string& sodSet) {
  auto model = std::make_unique<NFCPassportModel>();
  for (const auto& file : set.files) {
    const auto bytes = readEmrtdReferenceFile(file);
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. The file's own bytes
    // tell which data group it is, so the list needs no ids.
    EXPECT_TRUE(storeChipFile(*model, testing::fileIdOf(bytes), bytes).ok()) << file;
  }
  EXPECT_TRUE(storeChipFile(*model, DataGroupId::SOD, readEmrtdReferenceFile(sodSet + "/EF.SOD.bin")).ok());
  return model;
}

// The set's own signer certificate as the anchor, at a time it was valid.
MasterList signerAsAnchor(const std::string& set, Date at) {
  const auto der = readEmrtdReferenceFile(set + "/ds.cer");
  // d2i_X509 moves the pointer it is given past the parsed bytes, so it gets a separate cursor.
  // The new certificate belongs to the caller, hence the X509_free deleter.
  const unsigned char* cursor = der.data();
  X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), X509_free);
  EXPECT_TRUE(certificate);
  auto list = MasterList::fromCertificates({certificate});
  EXPECT_TRUE(list);
  list->verificationTime = at;
  return *list;
}

TEST(ReferenceChipTest, EveryHashMatchesAndTheSignatureVerifies) {
  SKIP_WITHOUT_REFERENCE_SETS();
  for (const auto& set : referenceSetList()) {
    // Both ways of checking the signature must agree on the same files.
    for (bool usesOpenSSL : {true, false}) {
      auto model = readSet(set, set.name);
      const auto anchor = signerAsAnchor(set.name, set.insideValidity);
      model->runPassiveAuthentication(&anchor, usesOpenSSL);
      // Calling front() is fine here although the list should be empty: gtest evaluates the
      // streamed text only when the check has failed, and then there is an entry.
      EXPECT_TRUE(model->verificationErrors.empty()) << set.name << ": " << model->verificationErrors.front().text;
      EXPECT_TRUE(model->documentSigningCertificateVerified) << set.name;
      EXPECT_TRUE(model->passportCorrectlySigned) << set.name;
      EXPECT_TRUE(model->passportDataNotTampered) << set.name;
      EXPECT_EQ(model->hashVerifications(), set.hashes) << set.name;
      // X509_cmp gives 0 for equal certificates. The signer acts as its own anchor, so the
      // certificate found as issuer must be the one embedded in the SOD.
      EXPECT_EQ(X509_cmp(model->documentSigningCertificate().get(),
                         model->certificateSigningGroups.at(CertificateType::issuerSigningCertificate).get()),
                0)
          << "the embedded signer is the set's ds.cer";
    }
  }
}

TEST(ReferenceChipTest, ListedHashesAreTheReadmeValues) {
  SKIP_WITHOUT_REFERENCE_SETS();
  auto model = readSet(referenceSetList()[0], "bsi");
  // Without an anchor no chain can be built, but the hashes are still read and computed.
  model->runPassiveAuthentication(nullptr, true);
  EXPECT_EQ(model->dataGroupHashes.at(DataGroupId::DG1).sodHash,
            "4170CA879FCE6A22FFEF1567FF88079F415C66EAD250AB5F23781AC2CDBF42B6");
  EXPECT_EQ(model->dataGroupHashes.at(DataGroupId::DG2).sodHash,
            "A9A1B09DFD598087AB3FCE4AE2EC65B1A1525BD258BFC27DF4419F8A65E54745");
  EXPECT_EQ(model->dataGroupHashes.at(DataGroupId::DG14).computedHash,
            "CF5004FFCCD64E1A8BD3A42FD53814EC3D4481640BE1906D0ECFEB016EF6A6AE");
}

TEST(ReferenceChipTest, ExpiredSignerFailsTheChainAtTheCurrentTime) {
  SKIP_WITHOUT_REFERENCE_SETS();
  const auto& set = referenceSetList()[0];
  auto model = readSet(set, set.name);
  auto anchor = signerAsAnchor(set.name, set.insideValidity);
  // With no fixed time the chain is checked at the current time, which lies after the signer's
  // expiry.
  anchor.verificationTime.reset();
  model->runPassiveAuthentication(&anchor, true);
  ASSERT_EQ(model->verificationErrors.size(), 1u);
  EXPECT_EQ(model->verificationErrors[0].text, "certificate has expired");
  EXPECT_FALSE(model->passportCorrectlySigned);
  // The expired chain costs the trust in the signer and nothing else: the hashes still match.
  EXPECT_TRUE(model->passportDataNotTampered);
}

TEST(ReferenceChipTest, DataGroupsOfTheOtherSetMismatch) {
  SKIP_WITHOUT_REFERENCE_SETS();
  auto model = readSet({"bsi", {"bsi/DG1.bin", "bsi/DG14.bin"}, {}, {}}, "etsi");
  model->runPassiveAuthentication(nullptr, true);
  // Groups listed in the SOD but not read, such as 2 and 15, do not appear. The signature itself
  // still verifies, because the SOD is intact and only the data differs.
  EXPECT_EQ(model->hashVerifications(), (std::map<int, bool>{{1, false}, {14, false}}));
  EXPECT_TRUE(model->documentSigningCertificateVerified);
  EXPECT_FALSE(model->passportDataNotTampered);
}

TEST(ReferenceChipTest, FlippedSignatureBitFailsTheSignature) {
  SKIP_WITHOUT_REFERENCE_SETS();
  auto sod = readEmrtdReferenceFile("bsi/EF.SOD.bin");
  sod[sod.size() - 10] ^= 0x01;  // inside the signature, the last field of the SignerInfo
  auto model = readSet({"bsi", {"bsi/DG1.bin"}, {}, {}}, "bsi");
  // readSet has already stored the intact SOD; this second store puts the changed one in its
  // place.
  ASSERT_TRUE(storeChipFile(*model, DataGroupId::SOD, sod).ok());
  model->runPassiveAuthentication(nullptr, true);
  EXPECT_FALSE(model->documentSigningCertificateVerified);
  // DG1 is untouched, yet its hash counts as a mismatch: hashes from a SOD whose signature failed
  // are not accepted.
  EXPECT_EQ(model->hashVerifications(), (std::map<int, bool>{{1, false}}));
}

TEST(ReferenceChipTest, Dg1FieldsAndTheFaceDecodes) {
  SKIP_WITHOUT_REFERENCE_SETS();
  auto model = readSet(referenceSetList()[0], "bsi");
  EXPECT_EQ(model->lastName(), "MUSTERMANN");
  EXPECT_EQ(model->firstName(), "ERIKA");
  EXPECT_EQ(model->documentNumber(), "C11T002JM");
  // The issuer keeps its MRZ fillers, while the names come without them. The expiry date stays in
  // MRZ order, year first, so 231031 is 31 October 2023.
  EXPECT_EQ(model->issuingAuthority(), "D<<");
  EXPECT_EQ(model->documentExpiryDate(), "231031");
  EXPECT_EQ(model->faceImageData().size(), 14999u);
  auto face = model->chipFaceImage();
  ASSERT_TRUE(face) << "JPEG 2000 face decodes on the device";
  EXPECT_EQ(face->width(), 413);
  EXPECT_EQ(face->height(), 531);
}

TEST(ReferenceChipTest, SecurityInfosAndActiveAuthenticationKey) {
  SKIP_WITHOUT_REFERENCE_SETS();
  auto model = readSet(referenceSetList()[1], "etsi");
  auto dg14 = model->dataGroup<DataGroup14>(DataGroupId::DG14);
  ASSERT_TRUE(dg14);
  // Compared as an ordered list, so the protocols must come in the order expected here.
  EXPECT_EQ(dg14->securityInfoProtocols,
            (std::vector<std::string>{"0.4.0.127.0.7.2.2.1.2", "0.4.0.127.0.7.2.2.3.2.1", "0.4.0.127.0.7.2.2.2"}));
  EXPECT_FALSE(dg14->activeAuthenticationAlgorithm);
  auto dg15 = model->dataGroup<DataGroup15>(DataGroupId::DG15);
  ASSERT_TRUE(dg15);
  EXPECT_TRUE(dg15->hasRsaKey());
  EXPECT_EQ(EVP_PKEY_get_bits(dg15->publicKey.get()), 1024);
  // Having the public key loaded leaves the result at 0, since this test runs no authentication
  // with it.
  EXPECT_EQ(model->activeAuthenticationResult(), 0);
}

}  // namespace
}  // namespace ardenlume
