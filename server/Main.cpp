// vellmora-matchd: the matching service of Vellmora PC.
#include "server/Admin.h"
#include "server/Config.h"
#include "server/Log.h"
#include "server/Service.h"

#include <httplib.h>

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>

using namespace matchd;

namespace {

int Serve(Config cfg) {
  auto storage = OpenStorage(cfg.db, cfg.dbPool);
  Service service(cfg, std::move(storage));

  std::unique_ptr<httplib::Server> server;
  if (cfg.plainHttp) {
    server = std::make_unique<httplib::Server>();
  } else {
    if (cfg.certFile.empty() || cfg.keyFile.empty()) {
      Log(LogLevel::Error, "config", {{"why", "HTTPS needs --cert and --key (or --http for plain HTTP)"}});
      return 2;
    }
    auto tls = std::make_unique<httplib::SSLServer>(cfg.certFile.c_str(), cfg.keyFile.c_str());
    if (!tls->is_valid()) {
      Log(LogLevel::Error, "config", {{"why", "cannot load the certificate or key"}});
      return 2;
    }
    server = std::move(tls);
  }
  const int threads = cfg.threads;
  server->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server->set_keep_alive_max_count(1000);
  server->set_tcp_nodelay(true);
  server->set_payload_max_length(256 * 1024);
  service.mount(*server);

  // The library listens with a backlog of 5, too few for bursts of
  // connections: the socket is caught as it is made and listens again.
  int listenFd = -1;
  server->set_socket_options([&listenFd](int fd) {
    int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenFd = fd;
  });
  int port = cfg.port;
  if (port == 0) {
    port = server->bind_to_any_port(cfg.address);
  } else if (!server->bind_to_port(cfg.address, port)) {
    port = -1;
  }
  if (port < 0) {
    Log(LogLevel::Error, "listen", {{"address", cfg.address}, {"port", std::to_string(cfg.port)}});
    return 1;
  }
  if (listenFd >= 0) listen(listenFd, SOMAXCONN);

  // Signals are taken by one thread; the others keep them blocked.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    int sig = 0;
    sigwait(&signals, &sig);
    if (done) return;
    Log(LogLevel::Info, "stopping", {{"signal", std::to_string(sig)}});
    service.stop();
    // A signal may come before the server has begun to listen.
    while (!done) {
      server->stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::thread janitor([&] {
    while (!service.stopping()) {
      try {
        service.housekeeping();
      } catch (const std::exception& e) {
        Log(LogLevel::Warn, "housekeeping", {{"why", e.what()}});
      }
      for (int k = 0; k < 300 && !service.stopping(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  Log(LogLevel::Info, "listening", {{"address", cfg.address}, {"port", std::to_string(port)},
                                    {"tls", cfg.plainHttp ? "no" : "yes"}, {"db", service.storage().name()}});
  // The test harness and scripts read the port from this line.
  std::cout << "listening on port " << port << std::endl;
  server->listen_after_bind();
  // listen_after_bind returns after stop(); the thread pool has finished the
  // requests in flight by then.
  service.stop();
  if (!done.exchange(true)) pthread_kill(watcher.native_handle(), SIGTERM);
  watcher.join();
  janitor.join();
  Log(LogLevel::Info, "stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  Config cfg;
  try {
    ParseArgs(argc, argv, cfg);
    if (!SetLogLevel(cfg.logLevel)) throw std::runtime_error("bad log level");
    if (!cfg.admin.empty()) {
      auto storage = OpenStorage(cfg.db, 1);
      return RunAdmin(*storage, cfg.admin, cfg.adminArgs, std::cout, std::cerr);
    }
    return Serve(cfg);
  } catch (const std::exception& e) {
    std::cerr << "vellmora-matchd: " << e.what() << '\n';
    return 1;
  }
}
