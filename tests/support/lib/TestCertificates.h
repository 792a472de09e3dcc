#pragma once
// TLS material for tests of our server: a certificate authority of our own
// and a server certificate it signed for 127.0.0.1, made with OpenSSL and
// written as PEM files into a temporary folder. Header-only: the suites that
// use it link OpenSSL.

#include <QString>
#include <QTemporaryDir>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

// A certificate authority of our own and a server certificate it signed for
// 127.0.0.1, written as PEM files.
struct TTestCertificates {
    QString caFile, certFile, keyFile;
};

namespace test_certificates_detail {

using PKeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using X509Ptr = std::unique_ptr<X509, decltype(&X509_free)>;

inline X509Ptr MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer,
                               EVP_PKEY* issuerKey, bool authority, long serial)
{
    X509Ptr cert(X509_new(), X509_free);
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    const char* extensions[][2] = {
        {"basicConstraints", authority ? "critical,CA:TRUE" : "CA:FALSE"},
        {authority ? "keyUsage" : "subjectAltName",
         authority ? "critical,keyCertSign,cRLSign" : "IP:127.0.0.1"},
    };
    for (const auto& [extName, value] : extensions) {
        X509_EXTENSION* ext = X509V3_EXT_conf(nullptr, &ctx, extName, value);
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert.get(), issuerKey, EVP_sha256());
    return cert;
}

inline bool WritePem(const QString& path, X509* cert, EVP_PKEY* key)
{
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "w");
    if (!f)
        return false;
    const bool ok = cert ? PEM_write_X509(f, cert) == 1
                         : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    return ok;
}

}  // namespace test_certificates_detail

inline bool MakeCertificates(const QTemporaryDir& dir, TTestCertificates& out)
{
    using namespace test_certificates_detail;
    PKeyPtr caKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    PKeyPtr serverKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!caKey || !serverKey)
        return false;
    X509Ptr ca = MakeCertificate(caKey.get(), "Halvetorn test CA", nullptr, caKey.get(), true, 1);
    X509Ptr server = MakeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false, 2);
    out.caFile = dir.filePath(QStringLiteral("ca.pem"));
    out.certFile = dir.filePath(QStringLiteral("server.pem"));
    out.keyFile = dir.filePath(QStringLiteral("server.key"));
    return WritePem(out.caFile, ca.get(), nullptr) &&
           WritePem(out.certFile, server.get(), nullptr) &&
           WritePem(out.keyFile, nullptr, serverKey.get());
}
