// A self-signed certificate for 127.0.0.1 (EC P-256, valid from an hour ago for a day) made
// with the OpenSSL API and written as PEM files into a folder.
#pragma once

#include <string>

struct TestCertificate {
    std::string certPath;
    std::string keyPath;
};

// Writes "cert.pem" and "key.pem" into folder; empty paths when OpenSSL fails.
TestCertificate MakeSelfSignedCertificate(const std::string& folder);
