/*
 * Answers the verification endpoints from a fixed fixture. A client first calls "/GetKey", signed
 * with the shared exchange key, and signs its later calls with a flow key issued there. handle()
 * checks the path, the fields and the signature in that order, logs the call and then builds a
 * JSON reply. Requests arrive on several connection threads, so the mutex guards the call log, the
 * key counter and the issued keys, while the fixture and the encoded face are only read. Refusals
 * are ordinary 200 replies with "Status" set to "false"; an unknown path or method gets a 404.
 */
#include "devkit/sandbox/sandbox_server.hpp"

#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

namespace ardenlume::devkit {
namespace {

using Json = nlohmann::ordered_json;

// The JSON goes out with the content type text/html and status 200.
CannedReply jsonReply(const Json& body) { return CannedReply::html(body.dump()); }

CannedReply refusal(const std::string& message) { return jsonReply({{"Status", "false"}, {"Message", message}}); }

// The fields of a request body in number order; nothing when they are not
// "var1".."varN" string members without gaps.
std::optional<std::vector<std::string>> requestFields(const std::string& body) {
  // With exceptions off, a syntax error comes back as a discarded value instead of a throw.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  std::vector<std::string> fields;
  // Counting up to the member count also rules out other names: an object with "var1" and "var3"
  // has size 2 and fails at "var2".
  for (std::size_t i = 1; i <= json.size(); ++i) {
    auto it = json.find("var" + std::to_string(i));
    if (it == json.end() || !it->is_string()) return std::nullopt;
    fields.push_back(it->get<std::string>());
  }
  return fields;
}

// Carriage returns and spaces are kept.
std::string withoutLineFeedsAndTabs(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\t'; }), text.end());
  return text;
}

// "740812" -> "1974-08-12". Expiry dates lie in this century; birth dates
// in the last hundred years.
std::string isoDate(const std::string& yymmdd, bool expiry) {
  // Anything but six digits passes through unchanged, which also keeps the number conversion below
  // from throwing.
  if (yymmdd.size() != 6 || !std::all_of(yymmdd.begin(), yymmdd.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return yymmdd;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The reentrant form, since several connection threads may be here at once.
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 2025 is 125 and gives 25. A birth year of "74" is above that and
  // becomes 1974, "12" becomes 2012, and the current year itself counts as this century.
  const bool thisCentury = expiry || std::stoi(yymmdd.substr(0, 2)) <= local.tm_year % 100;
  return std::string(thisCentury ? "20" : "19") + yymmdd.substr(0, 2) + "-" + yymmdd.substr(2, 2) + "-" +
         yymmdd.substr(4, 2);
}

// An image that cannot be encoded becomes empty text rather than an error.
std::string imageText(const platform::ImagePtr& image) { return platform::jpegBase64(image).value_or(""); }

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// The certificate in a request field: PEM, or base64 DER.
Certificate readCertificate(const std::string& text) {
  BIO* bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (certificate == nullptr) {
    // The base64 form may arrive wrapped over several lines, so the breaks are removed before
    // decoding.
    auto der = platform::base64Decode(withoutLineFeedsAndTabs(text));
    if (der && !der->empty()) {
      // d2i_X509 advances the pointer it is given, so it gets a separate one.
      const unsigned char* cursor = der->data();
      certificate = d2i_X509(nullptr, &cursor, static_cast<long>(der->size()));
    }
  }
  // Holds null when neither form could be read; the caller has to check.
  return Certificate(certificate, X509_free);
}

// Whether one of the CSCA certificates in `cscaPem` signed `certificate`.
bool issuedByOneOf(X509* certificate, const std::string& cscaPem) {
  BIO* bio = BIO_new_mem_buf(cscaPem.data(), static_cast<int>(cscaPem.size()));
  bool trusted = false;
  // Reads on to the end of the text, so several certificates may follow one another.
  while (X509* csca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    // X509_check_issued compares names and key identifiers, not the signature, so the signature is
    // verified as well. X509_verify can also return a negative value, hence the comparison with 1.
    // The public key is borrowed and not freed.
    trusted = trusted || (X509_check_issued(csca, certificate) == X509_V_OK &&
                          X509_verify(certificate, X509_get0_pubkey(csca)) == 1);
    X509_free(csca);
  }
  // The loop ends on a failed read, which leaves an error in this thread's OpenSSL queue, and the
  // same thread may go on to make TLS calls.
  ERR_clear_error();
  BIO_free(bio);
  return trusted;
}

}  // namespace

// The fields "a" and "b" give "var1":"a","var2":"b", without braces. Values go in unescaped, so a
// client has to sign the raw values in the same order.
std::string sandboxSignedText(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) text += ",";
    text += "\"var" + std::to_string(i + 1) + "\":\"" + fields[i] + "\"";
  }
  return text;
}

std::string sandboxSignature(const std::string& text, const std::string& key) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  static const unsigned char kEmpty = 0;
  HMAC(EVP_sha256(), key.empty() ? &kEmpty : reinterpret_cast<const unsigned char*>(key.data()),
       static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &length);
  static constexpr char kHex[] = "0123456789abcdef";
  // SHA-256 gives 32 bytes and so 64 digits. They are lower case, and handle() compares them
  // exactly.
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half comes first: 0xA7 becomes "a7".
    out += kHex[mac[i] >> 4];
    out += kHex[mac[i] & 0x0F];
  }
  return out;
}

// The reply bodies, one per endpoint family.
struct SandboxServer::Replies {
  static Json scores(const SandboxFixture& f) {
    return {{"ClassificationScore", f.classificationScore},
            {"ForgeryScore", f.forgeryScore},
            {"CounterForgeryScore", f.counterForgeryScore},
            {"RecaptureScore", f.recaptureScore}};
  }

  static Json mrzReply(const SandboxFixture& f, const std::string& faceText, const DocumentHolder& holder,
                       const std::string& document, bool passport) {
    std::string mrz;
    // A passport has two machine-readable lines and a card three, joined by line feeds.
    if (passport) {
      const auto lines = td3Lines(holder);
      mrz = lines[0] + "\n" + lines[1];
    } else {
      const auto lines = td1Lines(holder);
      mrz = lines[0] + "\n" + lines[1] + "\n" + lines[2];
    }
    // Dates differ by document: "740812" goes out as "1974-08-12" for a passport but unchanged for
    // a card. "isEPass" is text, not a JSON boolean, and is "false" for a card whatever the
    // fixture says.
    Json reply = {{"Status", "true"},
                  {"Message", "Done Parsing MRZ"},
                  {"DocumentCode", holder.documentCode},
                  {"DocumentNo", holder.documentNumber},
                  {"GivenNames", holder.givenNames},
                  {"Surname", holder.surname},
                  {"Sex", std::string(1, holder.sex)},
                  {"DateOfBirth", passport ? isoDate(holder.birthDate, false) : holder.birthDate},
                  {"DateOfExpiry", passport ? isoDate(holder.expiryDate, true) : holder.expiryDate},
                  {"IssuingStateCode", holder.issuingState},
                  {"NationalityCode", holder.nationality},
                  {"PersonalNo", holder.optionalData},
                  {"OptField1", holder.optionalData},
                  {"OptField2", ""},
                  {"Face", faceText},
                  {"MRZ", mrz},
                  {"ClassificationCountry", holder.issuingState},
                  {"Document", document},
                  {"isEPass", passport && f.electronicPassport ? "true" : "false"},
                  {"ArabicName", f.arabicName}};
    reply.update(scores(f));
    return reply;
  }

  static Json match(const SandboxFixture& f, const std::string& faceText, const std::string& path,
                    const std::vector<std::string>& fields) {
    // The path's own words select the reply parts: "/MatchImageVideoEnrollGetICAOFrame" turns on
    // all three. This relies on handle() having checked the path against its list.
    const bool icao = path.find("ICAO") != std::string::npos;
    const bool enroll = path.find("Enroll") != std::string::npos;
    const bool video = path.find("Video") != std::string::npos;
    // The captured frame: the selfie photo itself when it is an image, else the holder's face.
    std::string frame = faceText;
    if (!video && !fields.empty()) {
      // The field is returned as it was sent, not encoded again; decoding only tests that it is an
      // image.
      if (auto bytes = platform::base64Decode(fields[0]); bytes && platform::Image::decode(*bytes)) frame = fields[0];
    }
    // "Status" carries the liveness result here, so "false" need not mean a refused request. A
    // score of exactly 0.5 counts as no match.
    Json reply = {{"Result", f.matchScore},
                  {"Status", f.live ? "true" : "false"},
                  {"Message", f.matchScore > 0.5f ? "Faces match" : "Faces do not match"},
                  {"Frame", frame}};
    if (enroll) {
      // The video forms carry the liveness flag before the user identifier.
      const std::size_t userField = video ? 4 : 3;
      // The size checks keep the indexing in bounds without leaning on the field count checked by
      // the caller.
      const std::string userID = fields.size() > userField ? fields[userField] : "";
      reply["EnrollStatus"] = "true";
      reply["EnrollMessage"] = "Enrolled " + userID;
      reply["EnrollResult"] = userID;
      reply["EnrollmentImage"] = fields.size() > 1 ? fields[1] : "";
    }
    if (icao) {
      // One fixture switch sets all ten flags, and they are JSON booleans. The names are the keys
      // a client reads, so their spelling matters.
      for (const char* flag :
           {"Eye_Distance_Compliant", "Open_Eyes_Compliant", "Eyes_Wear_Compliant", "Face_Clear_Compliance",
            "Frontal_Pose", "Sufficiant_Light_Compliant", "Uniform_Light_Compliant", "Blur_Compliant",
            "Mouth_Closed_Compliance", "HeadPositionCompliance"}) {
        reply[flag] = f.icaoCompliant;
      }
    }
    return reply;
  }
};

// The face is encoded once, from the fixture_ member and not the moved-from parameter. Members are
// initialised in the order the class declares them, so fixture_ has to stand before faceText_.
SandboxServer::SandboxServer(std::string keyExchangeKey, SandboxFixture fixture, std::uint16_t port,
                             std::optional<TlsIdentity> tls)
    : keyExchangeKey_(std::move(keyExchangeKey)), fixture_(std::move(fixture)), faceText_(imageText(fixture_.face)) {
  // Created last, because a request can reach handle() on another thread as soon as the server
  // listens.
  server_ = std::make_unique<LocalHttpServer>([this](const RecordedRequest& r) { return handle(r); },
                                              std::move(tls), port);
}

// Ends the connection threads before the members they use are destroyed.
SandboxServer::~SandboxServer() { server_->stop(); }

std::vector<SandboxCall> SandboxServer::calls() const {
  // Returns a copy taken under the lock, so requests still running cannot change what the caller
  // holds.
  std::lock_guard lock(mutex_);
  return calls_;
}

CannedReply SandboxServer::handle(const RecordedRequest& request) {
  const std::string path = request.path();
  // Needs no signature and is logged as valid with no fields.
  if (request.method == "GET" && path == "/drsVersion") {
    std::lock_guard lock(mutex_);
    calls_.push_back({path, {}, true});
    return CannedReply::html("Ardenlume sandbox verification server\nWS Version 1.3.1");
  }
  static const std::set<std::string> kEndpoints = {
      "/GetKey", "/ClassifyIDNew", "/ClassifyCropAndScanIDNew", "/ScanAndCropBackQID", "/ScanMRIDNew",
      "/ClassifyCropDetectAndScanPassportNew", "/DecodeImage", "/DSChecker", "/MatchImageImage",
      "/MatchImageImageGetICAOFrame", "/MatchImageVideoGetFrame", "/MatchImageVideoGetICAOFrame",
      "/MatchImageImageEnroll", "/MatchImageImageEnrollGetICAOFrame", "/MatchImageVideoEnrollGetFrame",
      "/MatchImageVideoEnrollGetICAOFrame"};
  if (request.method != "POST" || kEndpoints.count(path) == 0) {
    return CannedReply::html("<html><body><h1>404 Not Found</h1></body></html>", 404);
  }

  auto fields = requestFields(request.body);
  if (!fields || fields->size() < 3) {
    std::lock_guard lock(mutex_);
    // A malformed call is logged too, with the fields that could be read or none.
    calls_.push_back({path, fields.value_or(std::vector<std::string>{}), false});
    return refusal("Malformed request");
  }
  auto signedFields = *fields;
  // The signature for this endpoint covers the certificate without line breaks and tabs. Only the
  // signed copy changes; the log and the certificate reader get the field as sent.
  if (path == "/DSChecker") signedFields[0] = withoutLineFeedsAndTabs(signedFields[0]);
  const std::string signature = request.header("HMAC").value_or("");
  const std::string text = sandboxSignedText(signedFields);

  std::string flowKey;
  {
    // Held over the check, the key issue and the log entry, so the counter and the key set change
    // together.
    std::lock_guard lock(mutex_);
    bool valid = false;
    if (path == "/GetKey") {
      // Without an exchange key no call here is valid, so no flow key is issued and the other
      // signed endpoints refuse as well.
      valid = !keyExchangeKey_.empty() && sandboxSignature(text, keyExchangeKey_) == signature;
      if (valid) {
        // The counter makes each key different yet repeatable: the first is always the signature
        // of "flow key 1", so two runs with the same exchange key issue the same keys.
        flowKey = sandboxSignature("flow key " + std::to_string(++keysIssued_), keyExchangeKey_);
        issuedKeys_.insert(flowKey);
      }
    } else {
      // The request does not say which flow key it used, so each issued key is tried. Issued keys
      // are not withdrawn, and an earlier one keeps working.
      valid = std::any_of(issuedKeys_.begin(), issuedKeys_.end(),
                          [&](const std::string& key) { return sandboxSignature(text, key) == signature; });
    }
    // Logged before the refusal, so calls with a wrong signature appear as well.
    calls_.push_back({path, *fields, valid});
    if (!valid) return refusal("Invalid signature");
  }

  const auto& f = fixture_;
  const std::string& first = fields->front();
  if (path == "/GetKey") return jsonReply({{"Status", "true"}, {"Message", "Key issued"}, {"Key", flowKey}});
  // The first field comes back unchanged as "Document", and the texts come from the fixture;
  // nothing is read from the picture itself.
  if (path == "/ClassifyCropDetectAndScanPassportNew") {
    return jsonReply(Replies::mrzReply(f, faceText_, f.passportHolder, first, true));
  }
  if (path == "/ScanMRIDNew") return jsonReply(Replies::mrzReply(f, faceText_, f.cardHolder, first, false));
  if (path == "/ClassifyIDNew") {
    Json reply = {{"Status", "true"}, {"Message", "Classified"}, {"ClassificationCountry", f.classifiedCountry},
                  {"Document", first}, {"Face", faceText_}};
    reply.update(Replies::scores(f));
    return jsonReply(reply);
  }
  if (path == "/ClassifyCropAndScanIDNew") {
    Json reply = {{"Status", "true"},           {"Message", "Done"},          {"DocumentCode", "ID"},
                  {"QID", f.qid},               {"Name", f.qidName},          {"DateOfBirth", f.qidBirthDate},
                  {"DateOfExpiry", f.qidExpiryDate}, {"IssuingState", "QAT"}, {"Nationality", f.qidNationality},
                  {"Face", faceText_},          {"Document", first}};
    reply.update(Replies::scores(f));
    return jsonReply(reply);
  }
  if (path == "/ScanAndCropBackQID") {
    return jsonReply({{"Status", "true"}, {"Message", "Done"}, {"PassportNumber", f.qidPassportNumber},
                      {"DateOfExpiry", f.qidExpiryDate}, {"Document", first}, {"Face", faceText_}});
  }
  if (path == "/DecodeImage") {
    // The picture is decoded and encoded again, so the reply holds a JPEG whatever format came in.
    auto bytes = platform::base64Decode(first);
    auto image = bytes ? platform::Image::decode(*bytes) : std::nullopt;
    if (!image) return refusal("Image could not be decoded");
    return jsonReply({{"Status", "true"},
                      {"Message", "Decoded"},
                      {"Image", imageText(std::make_shared<const platform::Image>(std::move(*image)))}});
  }
  if (path == "/DSChecker") {
    auto certificate = readCertificate(first);
    if (!certificate) return refusal("Certificate could not be read");
    // Both an unreadable certificate and an untrusted one give "Status" "false"; the message tells
    // them apart.
    if (!fixture_.cscaPem.empty() && !issuedByOneOf(certificate.get(), fixture_.cscaPem)) {
      return jsonReply({{"Status", "false"}, {"Message", "Document signer certificate is not trusted"}});
    }
    return jsonReply({{"Status", "true"}, {"Message", "Document signer certificate is trusted"}});
  }
  // Each match form has its own field count: selfie, reference, client, its
  // flags and identifier, time stamp and zone.
  const bool video = path.find("Video") != std::string::npos;
  const bool enroll = path.find("Enroll") != std::string::npos;
  // "/MatchImageImage" takes 5 fields and "/MatchImageVideoEnrollGetFrame" 6 + 2 = 8. A wrong
  // count is refused here although the call is already logged as valid, since that flag covers the
  // signature alone.
  const std::size_t expected = (video ? 6u : 5u) + (enroll ? 2u : 0u);
  if (fields->size() != expected) return refusal("Malformed request");
  return jsonReply(Replies::match(f, faceText_, path, *fields));
}

}  // namespace ardenlume::devkit
