/*
 * Passive authentication is run here on chips built by the fixture builder, each variant spoiling
 * one thing. ReadChip stores a chip's files in a model and loads the matching master list; a test
 * then calls runPassiveAuthentication and reads the verdict flags, hashes and errors left in the
 * model. Three verdicts are kept apart: the certificate chain (passportCorrectlySigned), the
 * signature over the SOD (documentSigningCertificateVerified) and the data group hashes
 * (passportDataNotTampered). Hashes count as matching only if the signature holds, while a broken
 * chain does not stop them. Further tests cover master list loading, parsing of the SOD's hash
 * list and the face in DG2.
 */
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <filesystem>
#include <fstream>

#include "chip_test_bytes.hpp"
#include "devkit/chip_fixture.hpp"
#include "devkit/der_writer.hpp"
#include "passport/nfc_passport_model.hpp"
#include "passport/reader_data_groups.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using devkit::ChipFixtureVariant;

// A chip whose files are already in the model but not yet authenticated, so a test can alter the
// model or queue something before the run.
struct ReadChip {
  devkit::ChipFixture fixture;
  std::unique_ptr<NFCPassportModel> model = std::make_unique<NFCPassportModel>();
  std::optional<MasterList> masterList;

  explicit ReadChip(ChipFixtureVariant variant = ChipFixtureVariant::good)
      : fixture(devkit::buildChipFixture({.variant = variant})) {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    for (const auto& file : fixture.files()) EXPECT_TRUE(storeChipFile(*model, testing::fileIdOf(file), file).ok());
    masterList = MasterList::fromPem(fixture.masterListPem);
    EXPECT_TRUE(masterList);
  }

  // Keeps the order of the errors, so comparisons also pin that the chain is reported before the
  // signature.
  std::vector<PassiveAuthenticationErrorKind> errorKinds() const {
    std::vector<PassiveAuthenticationErrorKind> kinds;
    for (const auto& error : model->verificationErrors) kinds.push_back(error.kind);
    return kinds;
  }
};

// Keyed by data group number. These are the groups the good chip carries besides the SOD; tests
// copy the map and change the entry they expect to fail.
const std::map<int, bool> kAllMatch = {{1, true}, {2, true}, {11, true}, {12, true}, {14, true}, {15, true}};

TEST(PassiveAuthenticationTest, GoodChipPassesEveryCheckWithEitherSignatureCheck) {
  // The flag selects between two implementations of the signature check, and both must reach the
  // same verdict.
  for (bool usesOpenSSL : {true, false}) {
    // Created inside the loop so that the counts of 1 further down belong to a single run.
    testing::LogCapture log;
    ReadChip chip;
    chip.model->runPassiveAuthentication(&*chip.masterList, usesOpenSSL);
    const auto& model = *chip.model;
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(model.verificationErrors.empty()) << model.verificationErrors.front().text;
    EXPECT_TRUE(model.passportCorrectlySigned);
    EXPECT_TRUE(model.documentSigningCertificateVerified);
    EXPECT_TRUE(model.passportDataNotTampered);
    EXPECT_EQ(model.hashVerifications(), kAllMatch);
    ASSERT_TRUE(model.documentSigningCertificate());
    ASSERT_TRUE(model.certificateSigningGroups.count(CertificateType::issuerSigningCertificate));
    // X509_cmp returns 0 for equal certificates. A nonzero value shows that the issuer entry is
    // not just the signer's own certificate stored again.
    EXPECT_EQ(X509_cmp(model.certificateSigningGroups.at(CertificateType::issuerSigningCertificate).get(),
                       model.documentSigningCertificate().get()) != 0,
              true)
        << "the issuer is the CSCA";
    const auto& dg1 = model.dataGroupHashes.at(DataGroupId::DG1);
    EXPECT_EQ(dg1.id, "DG1");
    EXPECT_EQ(dg1.sodHash, dg1.computedHash);
    // A SHA-256 digest is 32 bytes, which makes 64 hex digits.
    EXPECT_EQ(dg1.computedHash.size(), 64u);
    EXPECT_EQ(log.count("Passport passed SOD Verification"), 1);
    EXPECT_EQ(log.count("Passport passed Datagroup Tampering check"), 1);
    EXPECT_EQ(log.count("Parse SOD - Using Algo - SHA256"), 1);
    EXPECT_TRUE(log.contains("      - Hashes     - [DG1: " + dg1.sodHash + ", DG2: "));
  }
}

// The SOD is properly signed, but by a certificate whose issuer is not in the master list. Just
// the chain verdict fails: the signature is checked against the certificate carried in the SOD, so
// it holds, and the hash list can still be relied on for comparing the data groups.
TEST(PassiveAuthenticationTest, ForeignCscaFailsTheChainButHashesAreStillChecked) {
  ReadChip chip(ChipFixtureVariant::foreignSigner);
  chip.model->runPassiveAuthentication(&*chip.masterList, true);
  const auto& model = *chip.model;
  ASSERT_EQ(model.verificationErrors.size(), 1u);
  EXPECT_EQ(model.verificationErrors[0].kind, PassiveAuthenticationErrorKind::untrustedSigningCertificate);
  // This is OpenSSL's own wording for a chain whose issuer cannot be found.
  EXPECT_EQ(model.verificationErrors[0].text, "unable to get local issuer certificate");
  EXPECT_FALSE(model.passportCorrectlySigned);
  EXPECT_TRUE(model.documentSigningCertificate()) << "kept for the server check";
  EXPECT_FALSE(model.certificateSigningGroups.count(CertificateType::issuerSigningCertificate));
  EXPECT_TRUE(model.documentSigningCertificateVerified);
  EXPECT_TRUE(model.passportDataNotTampered);
  EXPECT_EQ(model.hashVerifications(), kAllMatch);
}

// The signature covers the hash list, not the data groups themselves. Changing DG2 after signing
// therefore leaves chain and signature intact and shows up as one hash mismatch.
TEST(PassiveAuthenticationTest, AlteredDG2FailsOnlyDG2) {
  testing::LogCapture log;
  ReadChip chip(ChipFixtureVariant::dataGroupAlteredAfterSigning);
  chip.model->runPassiveAuthentication(&*chip.masterList, true);
  const auto& model = *chip.model;
  auto expected = kAllMatch;
  expected[2] = false;
  EXPECT_EQ(model.hashVerifications(), expected);
  EXPECT_FALSE(model.passportDataNotTampered);
  EXPECT_TRUE(model.passportCorrectlySigned);
  const auto& dg2 = model.dataGroupHashes.at(DataGroupId::DG2);
  // Built from the hashes the model itself recorded, so this pins the layout of the message rather
  // than particular digest values.
  const std::string text = "DG2 invalid hash:\n  SOD hash:" + dg2.sodHash + "\n   Computed hash:" + dg2.computedHash + "\n";
  ASSERT_EQ(model.verificationErrors.size(), 1u);
  EXPECT_EQ(model.verificationErrors[0], (PassiveAuthenticationError{PassiveAuthenticationErrorKind::hashMismatch, text}));
  EXPECT_EQ(log.count("HASH ERRORS - " + text), 1);
  EXPECT_EQ(log.count("Passport passed Datagroup Tampering check"), 0);
}

TEST(PassiveAuthenticationTest, AlteredSignedContentMatchesNoDataGroup) {
  for (bool usesOpenSSL : {true, false}) {
    ReadChip chip(ChipFixtureVariant::signedContentAltered);
    chip.model->runPassiveAuthentication(&*chip.masterList, usesOpenSSL);
    const auto& model = *chip.model;
    EXPECT_FALSE(model.documentSigningCertificateVerified);
    EXPECT_FALSE(model.passportDataNotTampered);
    // The swapped face's hash equals the rewritten list, yet nothing counts as
    // matching while the list itself is not authentic.
    const auto& dg2 = model.dataGroupHashes.at(DataGroupId::DG2);
    EXPECT_EQ(dg2.sodHash, dg2.computedHash);
    // Data groups stay listed with a false verdict instead of being dropped. The size check after
    // the loop matters, since an empty map would pass the loop without testing anything.
    for (const auto& [number, match] : model.hashVerifications()) EXPECT_FALSE(match) << number;
    EXPECT_EQ(model.hashVerifications().size(), kAllMatch.size());
    // A single error: the failed signature is reported, and no hash mismatch is added for the
    // groups marked false.
    EXPECT_EQ(chip.errorKinds(), std::vector{PassiveAuthenticationErrorKind::invalidSignature});
  }
}

// With no certificate to work with, the chain check and the signature check fail separately, so
// two errors are expected in that order.
TEST(PassiveAuthenticationTest, SodWithoutCertificateFailsWithoutACertificate) {
  ReadChip chip(ChipFixtureVariant::noCertificateInSOD);
  chip.model->runPassiveAuthentication(&*chip.masterList, true);
  const auto& model = *chip.model;
  EXPECT_FALSE(model.documentSigningCertificate());
  EXPECT_FALSE(model.passportCorrectlySigned);
  EXPECT_FALSE(model.documentSigningCertificateVerified);
  EXPECT_EQ(chip.errorKinds(), (std::vector{PassiveAuthenticationErrorKind::untrustedSigningCertificate,
                                           PassiveAuthenticationErrorKind::invalidSignature}));
  for (const auto& [number, match] : model.hashVerifications()) EXPECT_FALSE(match) << number;
}

// A group the SOD does not list is an error of its own, not a mismatch. DG11 gets no entry at all
// in the hash verdicts, where an altered group would have an entry of false, and the other groups
// are still compared.
TEST(PassiveAuthenticationTest, DataGroupMissingFromSodIsReported) {
  ReadChip chip(ChipFixtureVariant::dataGroupMissingFromSOD);
  chip.model->runPassiveAuthentication(&*chip.masterList, true);
  const auto& model = *chip.model;
  EXPECT_FALSE(model.dataGroupHashes.count(DataGroupId::DG11));
  EXPECT_FALSE(model.passportDataNotTampered);
  ASSERT_EQ(model.verificationErrors.size(), 1u);
  EXPECT_EQ(model.verificationErrors[0].text, "DataGroup DG11 is missing!\n");
  EXPECT_EQ(model.hashVerifications().count(11), 0u);
  EXPECT_TRUE(model.hashVerifications().at(1));
}

// An SOD may carry several certificates, and the signer info says which of them signed. Picking by
// position would fail here, because the fixture puts another certificate first.
TEST(PassiveAuthenticationTest, CertificateCheckedIsTheOneTheSignerInfoNames) {
  ReadChip chip(ChipFixtureVariant::extraCertificatesInSOD);
  auto sod = chip.model->dataGroup<SOD>(DataGroupId::SOD);
  ASSERT_TRUE(sod);
  // CMS_get1_certs hands its caller a stack to release, hence the owning wrapper. The pointers
  // sk_X509_value returns are borrowed from that stack.
  OpenSslStack carried(CMS_get1_certs(sod->signedData.get()));
  ASSERT_EQ(sk_X509_num(carried.get()), 3);
  const auto signerPem = chip.fixture.documentSignerPem;
  // The memory BIO reads straight from signerPem without copying it, so the string has to stay
  // alive until parsing is done.
  BIO* bio = BIO_new_mem_buf(signerPem.data(), static_cast<int>(signerPem.size()));
  X509Ptr expected(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr), X509_free);
  BIO_free(bio);
  // Checks the fixture, not the model: if the signer came first, choosing the wrong certificate by
  // position would go unnoticed.
  ASSERT_NE(X509_cmp(sk_X509_value(carried.get(), 0), expected.get()), 0)
      << "the signer's certificate is not the first one carried";

  chip.model->runPassiveAuthentication(&*chip.masterList, true);
  EXPECT_EQ(X509_cmp(chip.model->documentSigningCertificate().get(), expected.get()), 0);
  EXPECT_TRUE(chip.model->passportCorrectlySigned);
  EXPECT_TRUE(chip.model->verificationErrors.empty());
}

// Certificates are present but none belongs to the signer. The model must then offer no signing
// certificate rather than settle for one of the others.
TEST(PassiveAuthenticationTest, NoCarriedCertificateThatSignedMeansNoSigningCertificate) {
  // Keyed by usesOpenSSL. With OpenSSL just the prefix is pinned and the reason after it is left
  // open; the other implementation's text is given in full. Both are compared with starts_with.
  const std::map<bool, std::string> signatureFailures = {
      {true, "SOD signature verification failed - "},
      {false, "SOD signature verification failed - signer certificate not found"}};
  for (bool usesOpenSSL : {true, false}) {
    testing::LogCapture log(LogLevel::verbose);
    ReadChip chip(ChipFixtureVariant::signerCertificateNotInSOD);
    chip.model->runPassiveAuthentication(&*chip.masterList, usesOpenSSL);
    const auto& model = *chip.model;
    EXPECT_FALSE(model.documentSigningCertificate()) << "nothing to send as the signer";
    EXPECT_FALSE(model.certificateSigningGroups.count(CertificateType::issuerSigningCertificate));
    EXPECT_FALSE(model.passportCorrectlySigned);
    EXPECT_FALSE(model.documentSigningCertificateVerified);
    EXPECT_FALSE(model.passportDataNotTampered);
    EXPECT_EQ(log.count("Passport passed SOD Verification"), 0);
    ASSERT_EQ(model.verificationErrors.size(), 2u);
    EXPECT_EQ(model.verificationErrors[0],
              (PassiveAuthenticationError{PassiveAuthenticationErrorKind::untrustedSigningCertificate,
                                          "No certificate in the SOD matches its signer"}));
    EXPECT_EQ(model.verificationErrors[1].kind, PassiveAuthenticationErrorKind::invalidSignature);
    EXPECT_TRUE(model.verificationErrors[1].text.starts_with(signatureFailures.at(usesOpenSSL)))
        << model.verificationErrors[1].text;
  }
}

// The chain does not depend on the declared digest, so it still passes. The signature fails with
// the same full text in both implementations, and comparing the whole list shows that no second
// error is added for the hashes.
TEST(PassiveAuthenticationTest, UnknownDeclaredDigestFailsBothSignatureChecksAlike) {
  for (bool usesOpenSSL : {true, false}) {
    ReadChip chip(ChipFixtureVariant::unknownDeclaredDigest);
    chip.model->runPassiveAuthentication(&*chip.masterList, usesOpenSSL);
    const auto& model = *chip.model;
    EXPECT_TRUE(model.passportCorrectlySigned) << usesOpenSSL;
    EXPECT_FALSE(model.documentSigningCertificateVerified) << usesOpenSSL;
    EXPECT_FALSE(model.passportDataNotTampered) << usesOpenSSL;
    EXPECT_EQ(model.verificationErrors,
              (std::vector<PassiveAuthenticationError>{
                  {PassiveAuthenticationErrorKind::invalidSignature,
                   "SOD signature verification failed - unknown digest algorithm 2.16.840.1.101.3.4.2.127"}}))
        << usesOpenSSL;
    for (const auto& [number, match] : model.hashVerifications()) EXPECT_FALSE(match) << number;
  }
}

// Failure texts come from the step that failed, never from an error some
// earlier, unrelated OpenSSL call left queued.
TEST(PassiveAuthenticationTest, FailureTextsIgnoreErrorsQueuedBefore) {
  struct Case {
    ChipFixtureVariant variant;
    bool usesOpenSSL;
  };
  const Case cases[] = {{ChipFixtureVariant::signedContentAltered, true},
                        {ChipFixtureVariant::signedContentAltered, false},
                        {ChipFixtureVariant::foreignSigner, true}};
  for (const auto& c : cases) {
    // Runs one case and returns its error texts, with or without a foreign error queued first, so
    // the two lists can be compared.
    auto texts = [&c](bool staleError) {
      ReadChip chip(c.variant);
      // Queued after the chip is built, so that nothing done while building it can use up or clear
      // the marker before the run under test.
      if (staleError) ERR_raise_data(ERR_LIB_USER, 1, "stale marker");
      chip.model->runPassiveAuthentication(&*chip.masterList, c.usesOpenSSL);
      std::vector<std::string> out;
      for (const auto& error : chip.model->verificationErrors) out.push_back(error.text);
      // OpenSSL's error queue belongs to the thread and outlives this lambda; clearing it keeps
      // one run's leftovers out of the next.
      ERR_clear_error();
      return out;
    };
    const auto clean = texts(false);
    // Two empty lists would compare equal, so the case must first be shown to fail.
    ASSERT_FALSE(clean.empty());
    EXPECT_EQ(texts(true), clean) << static_cast<int>(c.variant) << c.usesOpenSSL;
  }
}

// Results are stored in the model, so a second run has to reset them. The first run passes and
// leaves an issuer certificate behind; then the SOD is replaced by one without certificates, and
// none of the earlier success may remain.
TEST(PassiveAuthenticationTest, SecondRunStartsFromACleanVerdict) {
  const auto bareSod = devkit::buildChipFixture({.variant = ChipFixtureVariant::noCertificateInSOD}).sod;
  for (bool secondWithMasterList : {true, false}) {
    ReadChip chip;
    chip.model->runPassiveAuthentication(&*chip.masterList, true);
    ASSERT_TRUE(chip.model->passportCorrectlySigned);
    ASSERT_TRUE(storeChipFile(*chip.model, DataGroupId::SOD, bareSod).ok());
    chip.model->runPassiveAuthentication(secondWithMasterList ? &*chip.masterList : nullptr, true);
    const auto& model = *chip.model;
    EXPECT_TRUE(model.certificateSigningGroups.empty()) << secondWithMasterList;
    EXPECT_FALSE(model.passportCorrectlySigned);
    EXPECT_FALSE(model.documentSigningCertificateVerified);
    EXPECT_FALSE(model.passportDataNotTampered);
    auto expected = std::vector{PassiveAuthenticationErrorKind::untrustedSigningCertificate,
                                PassiveAuthenticationErrorKind::invalidSignature};
    // Without a master list the chain is not checked, so its error, which stands first, is not
    // expected.
    if (!secondWithMasterList) expected.erase(expected.begin());
    EXPECT_EQ(chip.errorKinds(), expected);
  }
}

// A null list skips the chain step altogether: no signing certificate is kept and no error is
// recorded. The signature and hash checks still run, so passportDataNotTampered can be true while
// passportCorrectlySigned is false.
TEST(PassiveAuthenticationTest, NoMasterListGivesNoSigningCertificate) {
  ReadChip chip;
  chip.model->runPassiveAuthentication(nullptr, true);
  EXPECT_FALSE(chip.model->documentSigningCertificate());
  EXPECT_FALSE(chip.model->passportCorrectlySigned);
  EXPECT_TRUE(chip.model->passportDataNotTampered);
  EXPECT_TRUE(chip.model->verificationErrors.empty());
}

// The kit ships a master list file without certificates until a deployment
// fills it in. Such a file trusts nobody; it is not a missing list, so the
// chip's signing certificate is kept for the server check.
TEST(PassiveAuthenticationTest, MasterListFileWithoutCertificatesTrustsNobodyButKeepsTheSigningCertificate) {
  // Supplies the PEM for the last row. Each row builds its own chip, so that row passes only as
  // long as the builder issues those chips under the same CSCA.
  const ReadChip good;
  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("ardenlume-list-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nothing: no file at all
    // Whether loadMasterList returns a list at all. It is separate from the count, because a file
    // with no certificates loads as a list of size 0.
    bool loaded;
    std::size_t certificates;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, false, 0},
      {"placeholder", "# CSCA master list\n# no certificate yet\n", true, 0},
      {"empty file", "", true, 0},
      {"the fixture's CSCA", good.fixture.masterListPem, true, 1},
  };
  for (const auto& c : cases) {
    const auto path = dir / (std::string(c.name) + ".pem");
    // The stream is a temporary, closed at the end of this statement, so the content is on disk
    // before the file is loaded.
    if (c.content) std::ofstream(path, std::ios::binary) << *c.content;
    const auto list = loadMasterList(path);
    ASSERT_EQ(list != nullptr, c.loaded) << c.name;
    if (!list) continue;
    EXPECT_EQ(list->size(), c.certificates) << c.name;
    ReadChip chip;
    chip.model->runPassiveAuthentication(list.get(), true);
    // Holds for a list of size 0 too, which is where it differs from a null list.
    EXPECT_TRUE(chip.model->documentSigningCertificate()) << c.name;
    EXPECT_EQ(chip.model->passportCorrectlySigned, c.certificates > 0) << c.name;
    // With certificates there must be no errors; with an empty list the failed chain has to be
    // reported.
    EXPECT_EQ(chip.errorKinds().empty(), c.certificates > 0) << c.name;
    EXPECT_TRUE(chip.model->passportDataNotTampered) << c.name;
  }
  // Having no path gives null, just as a path to a file that does not exist does.
  EXPECT_FALSE(loadMasterList(std::nullopt));
  std::filesystem::remove_all(dir);
}

// The signing check and the hash check each need the SOD and each report its absence, so the same
// error is expected twice. DG1 is stored, yet it gets no hash verdict because there is nothing to
// compare it with.
TEST(PassiveAuthenticationTest, NoSodFailsBothChecks) {
  NFCPassportModel model;
  auto fixture = devkit::buildChipFixture();
  ASSERT_TRUE(storeChipFile(model, DataGroupId::DG1, fixture.dataGroups.at(1)).ok());
  auto masterList = MasterList::fromPem(fixture.masterListPem);
  model.runPassiveAuthentication(&*masterList, true);
  const PassiveAuthenticationError noSod{PassiveAuthenticationErrorKind::missingSOD, "No SOD found"};
  EXPECT_EQ(model.verificationErrors, (std::vector{noSod, noSod}));
  EXPECT_FALSE(model.hashVerifications().size());
}

// Feeds hand-built DER to the hash list parser: a version, the digest algorithm, then pairs of
// group number and hash. Number 1 becomes DG1 with bytes AB 01 written as "AB01", and 17 becomes
// the SOD entry. Number 18 has no data group and is skipped, and since it stands between the other
// two, the test also shows that parsing carries on after it.
TEST(SodHashListTest, AlgorithmAndHashesOrTheTwoErrors) {
  using devkit::derInteger;
  using devkit::derObjectIdentifier;
  using devkit::derOctetString;
  using devkit::derSequence;
  const auto sha1 = derSequence({derObjectIdentifier("1.3.14.3.2.26")});
  // MD5 has a well-formed identifier but is not among the algorithms the parser accepts, so the
  // lookup fails rather than the parsing.
  const auto md5 = derSequence({derObjectIdentifier("1.2.840.113549.2.5")});
  const auto entries = derSequence({derSequence({derInteger(1), derOctetString({0xAB, 0x01})}),
                                    derSequence({derInteger(18), derOctetString({0x01})}),
                                    derSequence({derInteger(17), derOctetString({0xCD})})});
  auto good = NFCPassportModel::readSODHashes(derSequence({derInteger(0), sha1, entries}));
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good->algorithm, "SHA1");
  EXPECT_EQ(good->hashes,
            (std::map<DataGroupId, std::string>{{DataGroupId::DG1, "AB01"}, {DataGroupId::SOD, "CD"}}));

  auto noAlgorithm = NFCPassportModel::readSODHashes(derSequence({derInteger(0), md5, entries}));
  ASSERT_FALSE(noAlgorithm.ok());
  EXPECT_EQ(noAlgorithm.error().text, "Unable to find hash algorythm used");

  // An empty list of hashes counts as an error, not as a result with no entries.
  auto noHashes = NFCPassportModel::readSODHashes(derSequence({derInteger(0), sha1, derSequence({})}));
  ASSERT_FALSE(noHashes.ok());
  EXPECT_EQ(noHashes.error().text, "Unable to extract hashes");

  // The second byte announces a length spelled out in five more bytes, but one follows, so the
  // structure cannot be decoded.
  auto garbage = NFCPassportModel::readSODHashes({0x30, 0x85, 0x01});
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error().kind, PassiveAuthenticationErrorKind::unreadableHashList);
}

// Follows the face from the stored file to the result: faceImageData gives the JPEG bytes as they
// were put in, chipFaceImage decodes them, and electronicResult offers the image both on its own
// and as the first of `faces`.
TEST(ChipFixtureTest, DG2CarriesADecodableFace) {
  NFCPassportModel model;
  ASSERT_TRUE(storeChipFile(model, DataGroupId::DG2, devkit::buildChipFixture().dataGroups.at(2)).ok());
  EXPECT_EQ(model.faceImageData(), devkit::fixtureFaceJpeg());
  auto face = model.chipFaceImage();
  ASSERT_TRUE(face);
  EXPECT_EQ(face->width(), 48);
  EXPECT_EQ(face->height(), 64);
  auto result = model.electronicResult();
  ASSERT_TRUE(result->faceImage);
  ASSERT_TRUE(result->faces);
  EXPECT_EQ(result->faces->front(), result->faceImage);
}

}  // namespace
}  // namespace ardenlume
