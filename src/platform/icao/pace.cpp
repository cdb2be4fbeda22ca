/*
 * Runs PACE with libeac: the MRZ key and the chip's EF.CardAccess go in, a secure-messaging
 * session comes out. The EAC context carries the state from step to step, so the order is fixed:
 * nonce, mapping, ephemeral keys, key derivation, tokens. generalAuthenticate moves each step's
 * data to the chip and back, and performPace feeds the answers into the context. Smart-pointer
 * wrappers free the library's objects and wipe them on every return.
 */
#include "platform/icao/pace.hpp"

#include <eac/eac.h>
#include <eac/objects.h>
#include <eac/pace.h>
#include <openssl/buffer.h>
#include <openssl/objects.h>

#include <mutex>

#include "passport/ber_reader.hpp"
#include "platform/icao/tlv.hpp"

namespace ardenlume::icao {
namespace {

// For steps that fail on our side, in libeac; refusals by the chip keep their own status.
ChipReaderError paceFailed(const char* step) { return ChipReaderError::of(ChipReaderErrorKind::unexpectedError, step); }

// One General Authenticate step: the dynamic authentication data (tag 0x7C)
// around one object out, the object of `answerTag` back.
ChipResult<Bytes> generalAuthenticate(ChipSession& session, bool last, std::uint8_t tag, const Bytes& value,
                                      std::uint8_t answerTag) {
  // Tag 0 with no value stands for the first step, which sends an empty 0x7C to ask for the nonce.
  const Bytes data = tlv(0x7C, value.empty() && tag == 0 ? Bytes{} : tlv(tag, value));
  // Class 0x10 marks a command chain that goes on; the last step clears it with 0x00.
  auto answer = session.send(CommandApdu{static_cast<std::uint8_t>(last ? 0x00 : 0x10), 0x86, 0x00, 0x00, data, 256, false});
  if (!answer) return answer.error();
  // These statuses point to a wrong password, so they become authenticationFailed and not a plain
  // response error.
  if (answer->sw1 == 0x63 || answer->sw() == 0x6300 || answer->sw() == 0x6982) {
    return ChipReaderError::of(ChipReaderErrorKind::authenticationFailed, statusWordReason(answer->sw1, answer->sw2));
  }
  if (!answer->ok()) return responseError(*answer);
  auto outer = berElement(answer->data, 0x7C);
  if (!outer) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "no authentication data");
  BerReader inner(outer->value);
  auto object = inner.find(answerTag);
  if (!object) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "authentication object missing");
  return Bytes(object->value.begin(), object->value.end());
}

}  // namespace

void EacContextFree::operator()(EAC_CTX* context) const { EAC_CTX_clear_free(context); }

void ensureEacInitialised() {
  static std::once_flag once;
  // libeac must be set up before its first use; call_once makes that hold when several threads
  // start together.
  std::call_once(once, [] { EAC_init(); });
}

EacContext eacContextFromCardAccess(const Bytes& cardAccess) {
  ensureEacInitialised();
  EacContext context(EAC_CTX_new());
  // The file can parse and still offer no PACE, leaving pace_ctx null. Refusing it here lets
  // paceCipher and paceProtocolObject use the pointer unchecked.
  if (!context || EAC_CTX_init_ef_cardaccess(cardAccess.data(), cardAccess.size(), context.get()) != 1 ||
      context->pace_ctx == nullptr) {
    return nullptr;
  }
  return context;
}

// All 20 bytes of the hash are used, unlike deriveBacKeys, which cuts the same hash to 16.
Bytes pacePassword(const std::string& mrzKey) { return sha1(Bytes(mrzKey.begin(), mrzKey.end())); }

void PaceSecretFree::operator()(PACE_SEC* secret) const { PACE_SEC_clear_free(secret); }

PaceSecret paceSecret(const std::string& mrzKey) {
  const Bytes password = pacePassword(mrzKey);
  // PACE_RAW because the password is already hashed and must be taken as plain bytes.
  return PaceSecret(PACE_SEC_new(reinterpret_cast<const char*>(password.data()), password.size(), PACE_RAW));
}

void BufferFree::operator()(BUF_MEM* buffer) const { BUF_MEM_clear_free(buffer); }

Bytes toBytes(const BUF_MEM* buffer) {
  // A null buffer becomes empty bytes.
  if (buffer == nullptr) return {};
  const auto* data = reinterpret_cast<const std::uint8_t*>(buffer->data);
  return Bytes(data, data + buffer->length);
}

Buffer toBuffer(const Bytes& bytes) {
  Buffer buffer(BUF_MEM_new());
  if (!buffer || BUF_MEM_grow(buffer.get(), bytes.size()) == 0) return nullptr;
  std::copy(bytes.begin(), bytes.end(), buffer->data);
  buffer->length = bytes.size();
  return buffer;
}

// Only the cipher matters here, so key agreement and mapping variants are grouped together.
// Whatever the three lists do not name gives aes128, so a further 3DES, 192 or 256 variant would
// have to be added to its list.
SmCipher paceCipher(const EAC_CTX* context) {
  const int protocol = context->pace_ctx->protocol;
  if (protocol == NID_id_PACE_ECDH_GM_3DES_CBC_CBC || protocol == NID_id_PACE_DH_GM_3DES_CBC_CBC ||
      protocol == NID_id_PACE_ECDH_IM_3DES_CBC_CBC || protocol == NID_id_PACE_DH_IM_3DES_CBC_CBC) {
    return SmCipher::tdes;
  }
  if (protocol == NID_id_PACE_ECDH_GM_AES_CBC_CMAC_192 || protocol == NID_id_PACE_DH_GM_AES_CBC_CMAC_192 ||
      protocol == NID_id_PACE_ECDH_IM_AES_CBC_CMAC_192 || protocol == NID_id_PACE_DH_IM_AES_CBC_CMAC_192) {
    return SmCipher::aes192;
  }
  if (protocol == NID_id_PACE_ECDH_GM_AES_CBC_CMAC_256 || protocol == NID_id_PACE_DH_GM_AES_CBC_CMAC_256 ||
      protocol == NID_id_PACE_ECDH_IM_AES_CBC_CMAC_256 || protocol == NID_id_PACE_DH_IM_AES_CBC_CMAC_256) {
    return SmCipher::aes256;
  }
  return SmCipher::aes128;
}

// Gives the identifier's value bytes without tag or length, since performPace wraps them in tag
// 0x80 itself. The bytes belong to the library's object and are copied.
Bytes paceProtocolObject(const EAC_CTX* context) {
  const ASN1_OBJECT* object = OBJ_nid2obj(context->pace_ctx->protocol);
  if (object == nullptr) return {};
  const unsigned char* data = OBJ_get0_data(object);
  return Bytes(data, data + OBJ_length(object));
}

ChipResult<SecureMessaging> performPace(ChipSession& session, const Bytes& cardAccess, const std::string& mrzKey) {
  EacContext context = eacContextFromCardAccess(cardAccess);
  if (!context) return paceFailed("no supported PACE info");
  PaceSecret secret = paceSecret(mrzKey);
  if (!secret) return paceFailed("password");

  // MSE:Set AT with the protocol and the MRZ as password reference.
  const Bytes setAt = concat({tlv(0x80, paceProtocolObject(context.get())), tlv(0x83, {0x01})});
  // The protocol is chosen before the first General Authenticate, because the chip needs it to
  // answer with a nonce.
  auto set = session.send(CommandApdu{0x00, 0x22, 0xC1, 0xA4, setAt, std::nullopt, false});
  if (!set) return set.error();
  if (!set->ok()) return responseError(*set);

  auto encryptedNonce = generalAuthenticate(session, false, 0, {}, 0x80);
  if (!encryptedNonce) return encryptedNonce.error();
  // A wrong password goes unnoticed here: it just decrypts to a different nonce, and the mismatch
  // shows up at the tokens.
  if (PACE_STEP2_dec_nonce(context.get(), secret.get(), toBuffer(*encryptedNonce).get()) != 1) {
    return paceFailed("nonce");
  }

  Buffer mapping(PACE_STEP3A_generate_mapping_data(context.get()));
  if (!mapping) return paceFailed("mapping data");
  auto chipMapping = generalAuthenticate(session, false, 0x81, toBytes(mapping.get()), 0x82);
  if (!chipMapping) return chipMapping.error();
  // Mapping turns the nonce and both sides' data into a new generator. The ephemeral key below is
  // made on it, so this cannot be moved later.
  if (PACE_STEP3A_map_generator(context.get(), toBuffer(*chipMapping).get()) != 1) return paceFailed("mapping");

  Buffer ephemeral(PACE_STEP3B_generate_ephemeral_key(context.get()));
  if (!ephemeral) return paceFailed("ephemeral key");
  auto chipEphemeral = generalAuthenticate(session, false, 0x83, toBytes(ephemeral.get()), 0x84);
  if (!chipEphemeral) return chipEphemeral.error();
  // Kept in a variable because the chip's key is needed twice, for the shared secret and for our
  // token.
  const Buffer chipKey = toBuffer(*chipEphemeral);
  if (PACE_STEP3B_compute_shared_secret(context.get(), chipKey.get()) != 1 ||
      PACE_STEP3C_derive_keys(context.get()) != 1) {
    return paceFailed("key agreement");
  }

  // The token is a checksum made with the derived keys over the chip's public key, so it has to
  // follow PACE_STEP3C_derive_keys.
  Buffer token(PACE_STEP3D_compute_authentication_token(context.get(), chipKey.get()));
  if (!token) return paceFailed("token");
  auto chipToken = generalAuthenticate(session, true, 0x85, toBytes(token.get()), 0x86);
  if (!chipToken) return chipToken.error();
  // Our token satisfied the chip; this checks the reverse, that the chip derived the same keys.
  if (PACE_STEP3D_verify_authentication_token(context.get(), toBuffer(*chipToken).get()) != 1) {
    return ChipReaderError::of(ChipReaderErrorKind::authenticationFailed, "chip's authentication token does not match");
  }
  // The keys belong to the context, which is freed on return, so toBytes copies them into the
  // session.
  const KA_CTX* keys = context->pace_ctx->ka_ctx;
  return SecureMessaging(paceCipher(context.get()), toBytes(keys->k_enc), toBytes(keys->k_mac), {});
}

}  // namespace ardenlume::icao
