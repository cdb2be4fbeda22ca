// Passive authentication of the BSI reference chip through the chip model,
// against the bare OpenSSL calls it rests on (CMS verification, the chain
// check of the signer, one digest per data group).

#include <benchmark/benchmark.h>
#include <openssl/cms.h>
#include <openssl/x509.h>

#include <chrono>

#include "devkit/chip_file_id.hpp"
#include "passport/nfc_passport_model.hpp"
#include "support/log_capture.hpp"
#include "support/emrtd_reference.hpp"

namespace ardenlume {
namespace {

using namespace std::chrono_literals;
using testing::readEmrtdReferenceFile;

// Holds the reference chip's files in memory. While present is false the other members are empty,
// so both benchmarks test it before they touch the bytes.
struct BsiSet {
  std::vector<Bytes> dataGroups;
  Bytes sod;
  Bytes signer;
  bool present = false;
};

// The lambda runs on the first call only, and later calls return the same set. Both benchmarks
// make that first call before their timed loop, so file reading is not measured.
const BsiSet& bsiSet() {
  static const BsiSet set = [] {
    BsiSet s;
    if (testing::emrtdReferenceDirectory().empty()) return s;
    for (const char* name : {"bsi/DG1.bin", "bsi/DG2.bin", "bsi/DG14.bin"}) {
      s.dataGroups.push_back(readEmrtdReferenceFile(name));
    }
    s.sod = readEmrtdReferenceFile("bsi/EF.SOD.bin");
    s.signer = readEmrtdReferenceFile("bsi/ds.cer");
    s.present = true;
    return s;
  }();
  return set;
}

// d2i_X509 moves the pointer it is given past the parsed bytes, hence the local cursor in place of
// the vector's own pointer. Each call parses a new certificate that the returned pointer frees.
X509Ptr signerCertificate() {
  const auto& der = bsiSet().signer;
  const unsigned char* cursor = der.data();
  return X509Ptr(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())), X509_free);
}

// Both benchmarks check the chain at this fixed moment, so the result does not depend on the day
// they run.
const Date kInsideValidity = std::chrono::sys_days{2014y / 6 / 1};

void BM_ChipModelPassiveAuthentication(benchmark::State& state) {
  if (!bsiSet().present) {
    state.SkipWithError(testing::kEmrtdReferenceMissing);
    return;
  }
  testing::LogCapture quiet(LogLevel::info);
  // The signer's own certificate is the only anchor, so no country certificate is needed for the
  // chain to end.
  auto anchor = MasterList::fromCertificates({signerCertificate()});
  anchor->verificationTime = kInsideValidity;
  for (auto _ : state) {
    // A new model per round keeps results of the last round out of this one; building it and
    // storing the files is part of the measured time.
    NFCPassportModel model;
    for (const auto& group : bsiSet().dataGroups) {
      benchmark::DoNotOptimize(storeChipFile(model, devkit::chipFileIdOf(group), group));
    }
    benchmark::DoNotOptimize(storeChipFile(model, DataGroupId::SOD, bsiSet().sod));
    model.runPassiveAuthentication(&*anchor, true);
    // Without this check a verification that fails early would show up as a fast time.
    if (!model.passportDataNotTampered || !model.passportCorrectlySigned) state.SkipWithError("verification failed");
  }
}
BENCHMARK(BM_ChipModelPassiveAuthentication);

void BM_RawOpenSslPassiveAuthentication(benchmark::State& state) {
  if (!bsiSet().present) {
    state.SkipWithError(testing::kEmrtdReferenceMissing);
    return;
  }
  auto signer = signerCertificate();
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  // The anchor is a signer certificate, not a self-signed root. By default OpenSSL wants the chain
  // to reach a self-signed certificate; this flag lets it stop at one found in the store.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_PARTIAL_CHAIN);
  X509_STORE_add_cert(store.get(), signer.get());
  const auto& sod = bsiSet().sod;
  for (auto _ : state) {
    // EF.SOD without its four-byte application tag and length.
    const unsigned char* cursor = sod.data() + 4;
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(sod.size() - 4)), CMS_ContentInfo_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
    // The signer's certificate is looked up inside the CMS, and its chain is left out here because
    // X509_verify_cert checks it below. CMS_BINARY keeps the content from being converted as text.
    const bool signatureValid =
        CMS_verify(cms.get(), nullptr, nullptr, nullptr, out.get(), CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) == 1;
    // The get1 call hands over a stack with its own references, so it must be released with
    // sk_X509_pop_free, which frees both the certificates and the stack.
    STACK_OF(X509)* certificates = CMS_get1_certs(cms.get());
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                            X509_STORE_CTX_free);
    // The first embedded certificate is the one checked; the whole stack is passed as untrusted
    // helpers for building the chain.
    X509_STORE_CTX_init(context.get(), store.get(), sk_X509_value(certificates, 0), certificates);
    X509_STORE_CTX_set_time(context.get(), 0, std::chrono::system_clock::to_time_t(kInsideValidity));
    const bool chainValid = X509_verify_cert(context.get()) == 1;
    // This has to follow X509_verify_cert, since the context uses the stack without copying it.
    sk_X509_pop_free(certificates, X509_free);
    for (const auto& group : bsiSet().dataGroups) {
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned int size = 0;
      // Only the cost of hashing counts here: the digest is handed to DoNotOptimize so that the
      // call is not dropped.
      EVP_Digest(group.data(), group.size(), digest, &size, EVP_sha256(), nullptr);
      benchmark::DoNotOptimize(digest);
    }
    if (!signatureValid || !chainValid) state.SkipWithError("verification failed");
  }
}
BENCHMARK(BM_RawOpenSslPassiveAuthentication);

}  // namespace
}  // namespace ardenlume

BENCHMARK_MAIN();
