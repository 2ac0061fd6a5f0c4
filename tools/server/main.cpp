// tarvel-server: the stand-in game server and content host (see GameServer.h).
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "tools/server/GameServer.h"
#include "tools/server/TestCa.h"

// Runs the server in the foreground until SIGINT or SIGTERM arrives. Help and the making of a test
// CA each return 0 before a server exists. A std::exception from any step prints its text and the
// usage to stderr and gives exit code 1.
int main(int argc, char** argv) {
    using namespace Tarvel::Server;
    try {
        const CommandLine cl = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (cl.help) {
            std::cout << kUsage;
            return 0;
        }
        if (!cl.makeTestCa.empty()) {
            const TestCaFiles f = MakeTestCa(cl.makeTestCa);
            std::cout << "CA: " << f.caCert.string() << "\ncertificate: " << f.serverCert.string()
                      << "\nkey: " << f.serverKey.string() << '\n';
            return 0;
        }
        // Signals are taken by sigwait below, not by whichever thread they hit.
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        // New threads inherit this mask, so it is set before the server exists. In a thread
        // without it, either signal would by default end the process before Stop runs.
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);

        GameServer server(cl.config);
        const int port = server.Start();
        std::cout << "tarvel-server: listening on " << server.BaseUrl() << " (api "
                  << server.ApiUrl() << ")\nport " << port << std::endl;
        int sig = 0;
        sigwait(&signals, &sig);
        std::cout << "tarvel-server: stopping" << std::endl;
        server.Stop();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "tarvel-server: " << e.what() << '\n' << kUsage;
        return 1;
    }
}
