// HTTPS checks the server's certificate: a self-signed one is refused before any body arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/net/HttpRequest.h"
#include "support/PythonServer.h"
#include "support/TestEngine.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

// An HTTPS server on 127.0.0.1 with a certificate nobody signed.
constexpr const char* kServer = R"(
import http.server, ssl, sys
cert, key, port_file = sys.argv[1], sys.argv[3], sys.argv[-1]
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200); self.send_header("Content-Length", "2"); self.end_headers(); self.wfile.write(b"PK")
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER); c.load_cert_chain(cert, key)
s.socket = c.wrap_socket(s.socket, server_side=True)
open(port_file, "w").write(str(s.server_address[1]))
s.serve_forever()
)";

// Makes a throwaway certificate with the openssl tool, serves it from a Python child process, then
// polls one GET until it ends or five seconds pass. The request must finish with an error that
// speaks of the certificate and with an empty body.
TEST(Https, ASelfSignedCertificateIsRefused) {
    const fs::path dir = makeTempDir();
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                             "subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "openssl is needed to make a certificate";
    {
        // With -c, Python's argv[0] is "-c", so cert is argv[1], "--key" argv[2] and key argv[3],
        // as the script reads them.
        PythonServer server(dir / "port", {"-c", kServer, cert, "--key", key});
        ASSERT_TRUE(server.up());
        HttpOptions quick;
        quick.connectTimeoutSeconds = 2;
        auto r = HttpRequest::get("https://127.0.0.1:" + server.port() + "/ads", quick);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!r->poll() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(r->isDone());
        // A refused connection or a timeout would leave the body empty too; the word in the error
        // tells them apart.
        EXPECT_NE(r->error().find("certificate"), std::string::npos) << r->error();
        EXPECT_TRUE(r->body().empty());
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace sky::test
