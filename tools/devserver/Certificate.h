// The content host's TLS certificate: a self-signed certificate for 127.0.0.1 and localhost,
// made once in the data folder and reused on later starts.
#pragma once
#include <string>

namespace devserver {

/// Makes CERTFILE and KEYFILE (private key readable by the owner only) unless both exist;
/// false with ERR set on failure.
bool EnsureCertificate(const std::string& certFile, const std::string& keyFile, std::string* err);

}  // namespace devserver
