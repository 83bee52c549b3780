#pragma once
// What the I/O tests fetch and unpack, made by real tools: the archives and pictures of
// make_fixtures.py, Info-ZIP and cjpeg, the files the test HTTP server serves, and a
// self-signed certificate.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_dir.h"

#ifndef AMBREL_IO_TEST_DIR
#error "AMBREL_IO_TEST_DIR names the folder of the test scripts"
#endif

namespace io_test {

using testing_support::HttpServer;
using testing_support::readBytes;
using testing_support::refusedPort;
using testing_support::run;
using testing_support::runOrThrow;
using testing_support::TempDir;

inline std::string scriptPath(const std::string& name) {
    return std::string(AMBREL_IO_TEST_DIR) + "/" + name;
}

// The archives, pictures and tree of make_fixtures.py, made once per test binary.
inline const TempDir& fixtures() {
    static TempDir dir;
    static bool made = [] {
        runOrThrow({"python3", scriptPath("make_fixtures.py"), dir.path().string()});
        // Info-ZIP: .bin files stored, the rest deflated, directories as entries.
        runOrThrow({"zip", "-q", "-r", "-n", ".bin", (dir / "infozip.zip"), "."}, dir / "tree");
        runOrThrow(
            {"cjpeg", "-quality", "95", "-outfile", dir / "loading1.jpg", dir / "picture.ppm"});
        // A simulated Android application package: the assets folder inside a zip file.
        std::filesystem::create_directories(dir.path() / "apk" / "assets" / "lua");
        std::filesystem::copy_file(dir / "loading1.jpg", dir / "apk/assets/loading1.jpg");
        std::ofstream(dir / "apk/assets/files.txt", std::ios::binary) << "lua/a.lua|1|abc\r\n";
        std::ofstream(dir / "apk/assets/lua/a.lua", std::ios::binary) << "return 1\n";
        runOrThrow({"zip", "-q", "-r", dir / "app.apk", "."}, dir / "apk");
        return true;
    }();
    (void)made;
    return dir;
}

// The files the test HTTP server serves, made once per test binary.
inline const TempDir& servedFiles() {
    static TempDir dir;
    static bool made = [] {
        std::ofstream(dir / "body.txt", std::ios::binary) << "hello from http.server\n";
        std::string big(8 * 1024 * 1024 + 123, '\0');
        std::uint32_t x = 12345;
        for (auto& c : big) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        std::ofstream(dir / "big.bin", std::ios::binary) << big;
        return true;
    }();
    (void)made;
    return dir;
}

// A self-signed certificate for localhost (cert.pem, key.pem in `dir`), made with openssl. It
// names the host rather than only the address: libcurl's Schannel road matches a certificate's
// DNS names alone, so an address in it is never matched on Windows.
inline void makeSelfSignedCert(const TempDir& dir) {
    runOrThrow({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                dir / "key.pem", "-out", dir / "cert.pem", "-days", "2", "-subj", "/CN=localhost",
                "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"});
}

// The URL of the test server by the name its certificate holds.
inline std::string byName(std::string url) {
    if (auto at = url.find("127.0.0.1"); at != std::string::npos) url.replace(at, 9, "localhost");
    return url;
}

// Whether the system's own certificate store refuses a server nothing trusts. Wine's Schannel
// accepts any certificate when it is asked to check it against that store (the road with no CA
// file), so there only the check against a CA file of ours is real.
inline bool systemStoreRefusesUntrusted() {
#ifdef _WIN32
    return !testing_support::runningUnderWine();
#else
    return true;
#endif
}

}  // namespace io_test
