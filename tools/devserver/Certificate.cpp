/*
 * Creates a self-signed P-256 certificate and its private key as PEM files when the pair is not
 * already on disk. The certificate is filled in step by step, signed last, and then the key and
 * the certificate are written in that order. OpenSSL objects are held by smart pointers, so the
 * early error returns release them.
 */
#include "tools/devserver/Certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace devserver {
namespace {

// The free function is part of the type, so the deleter has no state and the smart pointer needs
// no function pointer at run time.
template <typename T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// The certificate is passed as both issuer and subject because it signs itself. The "hash" value
// is computed from the subject's public key, so the key must be set before this is called.
// X509_add_ext stores a copy, so ext is freed here in either case.
bool AddExt(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

}  // namespace

// Only the existence of the files is tested, not their contents. If one of the two is missing,
// both are made anew, because a certificate fits only its own key.
bool EnsureCertificate(const std::string& certFile, const std::string& keyFile, std::string* err) {
  std::error_code ec;
  if (std::filesystem::exists(certFile, ec) && std::filesystem::exists(keyFile, ec)) return true;
  auto fail = [&](const char* what) {
    if (err) *err = what;
    return false;
  };
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) return fail("key generation failed");
  CertPtr cert(X509_new());
  if (!cert) return fail("certificate allocation failed");
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  unsigned char serial[8];
  FILE* r = std::fopen("/dev/urandom", "rb");
  if (!r || std::fread(serial, 1, sizeof serial, r) != sizeof serial) {
    if (r) std::fclose(r);
    return fail("no random serial");
  }
  std::fclose(r);
  // Clears the top bit, so 0xF3 becomes 0x73 and the serial fits eight bytes as a positive DER
  // integer.
  serial[0] &= 0x7F;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Starting an hour in the past tolerates a client clock that runs slightly behind; the end lies
  // 3650 days ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 3650);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Voltrane devserver"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  // Clients match the address or host name against the subject alternative names, so both forms of
  // the local host are listed there.
  if (!AddExt(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
      !AddExt(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
      !AddExt(cert.get(), NID_ext_key_usage, "serverAuth") ||
      !AddExt(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") ||
      !AddExt(cert.get(), NID_subject_key_identifier, "hash"))
    return fail("certificate extensions failed");
  // The signature covers every field set above, so nothing in the certificate may change after
  // this.
  if (!X509_sign(cert.get(), key.get(), EVP_sha256())) return fail("signing failed");
  std::filesystem::create_directories(std::filesystem::path(keyFile).parent_path(), ec);
  // The key file is created readable by its owner only, before anything is written into it.
  const mode_t old = umask(077);
  FILE* kf = std::fopen(keyFile.c_str(), "wb");
  // The mask belongs to the whole process, so it is put back at once. While it was 077, a newly
  // created file got mode 0600.
  umask(old);
  if (!kf) return fail("cannot write the key file");
  bool ok = PEM_write_PrivateKey(kf, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  std::fclose(kf);
  FILE* cf = std::fopen(certFile.c_str(), "wb");
  if (!cf) return fail("cannot write the certificate file");
  ok = ok && PEM_write_X509(cf, cert.get()) == 1;
  std::fclose(cf);
  return ok ? true : fail("writing the certificate failed");
}

}  // namespace devserver
