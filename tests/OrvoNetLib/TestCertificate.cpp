// The self-signed test certificate.
#include "TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Makes the OpenSSL free function part of the type, so the deleter holds no state and each early
// return releases what was created so far.
template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

bool WritePem(const std::string& path, const std::function<int(FILE*)>& write) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // The PEM writers return 1 on success. The result is kept so that the file is closed in either
    // case, and fclose counts too, because buffered data may fail to reach the disk only then.
    bool ok = write(file) == 1;
    return std::fclose(file) == 0 && ok;
}

}  // namespace

TestCertificate MakeSelfSignedCertificate(const std::string& folder) {
    KeyPtr key(EVP_EC_gen("P-256"));
    CertPtr cert(X509_new());
    if (!key || !cert)
        return {};
    // The field holds the version minus one: 2 means version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key.get());
    // Points into the certificate, which keeps ownership, so the name must not be freed here.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    // Clients match an IP address against the IP entries of this extension, so the common name
    // alone would not be enough.
    ExtPtr altName(X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1"));
    if (!altName || X509_add_ext(cert.get(), altName.get(), -1) != 1)
        return {};
    // The signature covers the fields and the extension, so signing has to come last. Success is
    // the signature length, hence the test for a value above 0.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return {};

    TestCertificate files{folder + "/cert.pem", folder + "/key.pem"};
    if (!WritePem(files.certPath, [&](FILE* f) { return PEM_write_X509(f, cert.get()); }) ||
        !WritePem(files.keyPath, [&](FILE* f) {
            return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
        }))
        return {};
    return files;
}
