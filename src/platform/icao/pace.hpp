#pragma once
// PACE with the MRZ as password (generic mapping, ECDH or DH, 3DES or AES
// secure messaging), on OpenPACE's protocol steps.

#include <memory>
#include <string>

#include "platform/icao/chip_session.hpp"

typedef struct eac_ctx EAC_CTX;    // NOLINT: OpenPACE's own names
typedef struct pace_sec PACE_SEC;  // NOLINT
typedef struct buf_mem_st BUF_MEM;  // NOLINT: OpenSSL's

namespace ardenlume::icao {

struct EacContextFree {
  void operator()(EAC_CTX* context) const;
};
using EacContext = std::unique_ptr<EAC_CTX, EacContextFree>;

// OpenPACE's objects registered once per process.
void ensureEacInitialised();
// A context set up from EF.CardAccess (its first PACE info); null when the
// file holds none OpenPACE supports.
[[nodiscard]] EacContext eacContextFromCardAccess(const Bytes& cardAccess);
// The PACE password of the MRZ: SHA-1 over the access key.
[[nodiscard]] Bytes pacePassword(const std::string& mrzKey);

struct PaceSecretFree {
  void operator()(PACE_SEC* secret) const;
};
using PaceSecret = std::unique_ptr<PACE_SEC, PaceSecretFree>;
// That password as OpenPACE's secret, the same on the terminal's and the
// chip's side; null when it cannot be made.
[[nodiscard]] PaceSecret paceSecret(const std::string& mrzKey);

// OpenPACE passes its protocol values in OpenSSL buffers.
struct BufferFree {
  void operator()(BUF_MEM* buffer) const;
};
using Buffer = std::unique_ptr<BUF_MEM, BufferFree>;
[[nodiscard]] Bytes toBytes(const BUF_MEM* buffer);
// Null when the buffer cannot be made.
[[nodiscard]] Buffer toBuffer(const Bytes& bytes);
// The cipher of the context's PACE protocol.
[[nodiscard]] SmCipher paceCipher(const EAC_CTX* context);
// The value bytes of the context's protocol identifier (for MSE:Set AT).
[[nodiscard]] Bytes paceProtocolObject(const EAC_CTX* context);

// Runs PACE over the (unsecured) session; a refused password fails with
// authenticationFailed.
[[nodiscard]] ChipResult<SecureMessaging> performPace(ChipSession& session, const Bytes& cardAccess,
                                                     const std::string& mrzKey);

}  // namespace ardenlume::icao
