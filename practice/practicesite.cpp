#include "practice/practicesite.h"

#include "practice/adpages.h"
#include "practice/adstore.h"
#include "practice/draftstore.h"
#include "practice/pagetemplate.h"
#include "practice/recorder.h"
#include "practice/refusals.h"
#include "practice/requesttarget.h"
#include "practice/staticfiles.h"
#include "practice/submissionpages.h"
#include "practice/text.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace practice {

namespace {

// Keep-alive connections of a browser hold a worker each while they idle,
// so the pool is larger than the handful of connections one browser opens.
constexpr std::size_t workerCount = 16;

} // namespace

struct PracticeSite::Impl {
    explicit Impl(Options o)
        : options(std::move(o)), recorder(options.recordsPath), ads(options.password),
          submission(ads, drafts, options.photoMaxBytes), adPages(ads)
    {
        submission.setPhotoUpload(options.photoUpload);
        submission.setSearchTrap(options.searchTrap);
        submission.setForeignContent(options.foreignContent);
        answerDelayMs = options.answerDelayMs;
    }

    void install();
    Reply route(const httplib::Request &request, const std::string &path);
    void send(const httplib::Request &request, httplib::Response &response,
              const RequestTarget &target, Reply reply);
    // Holds an answer for the answer delay, or until the site stops.
    void holdAnswer();

    Options options;
    Recorder recorder;
    AdStore ads;
    DraftStore drafts;
    SubmissionPages submission;
    AdPages adPages;
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> listenEnded = false;
    std::atomic<int> answerDelayMs = 0;
    std::mutex holdMutex;
    std::condition_variable holdEnded;
    bool stopping = false;
    int port = 0;
    bool started = false;
};

void PracticeSite::Impl::install()
{
    server.new_task_queue = [] { return new httplib::ThreadPool(workerCount); };
    server.set_payload_max_length(options.requestMaxBytes);
    // The server's default also sets SO_REUSEPORT, which lets a second
    // site listen on a port that is taken and share its requests; a taken
    // port must fail to start instead.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    auto serve = [this](const httplib::Request &request, httplib::Response &response) {
        const RequestTarget target = RequestTarget::parse(
            request.method, request.target, request.path, request.get_header_value("Host"));
        if (target.kind != RequestTarget::Kind::Site) {
            send(request, response, target, Refusals::ofTarget(request, target));
            return;
        }
        // The records are the site's own report, not something it received
        // from a user, so reading them is not recorded.
        if (target.path == "/_records") {
            response.set_content(recorder.lines(), "application/x-ndjson; charset=utf-8");
            response.set_header("Cache-Control", "no-store");
            return;
        }
        Reply reply;
        try {
            reply = route(request, target.path);
        } catch (const std::exception &error) {
            reply = Reply::error(500, "Erreur du site",
                                 "Le site n'a pas pu répondre à cette requête.", "internal");
            reply.event.insert("message", QString::fromUtf8(error.what()));
        }
        if (reply.contentType.starts_with("text/html")) {
            holdAnswer();
        }
        send(request, response, target, std::move(reply));
    };
    server.Get(".*", serve);
    server.Post(".*", serve);

    // Methods the site has no page for, and bodies it will not take, are
    // refused before any body is read; the connection then closes, since
    // the body that may follow is not read either.
    server.set_pre_routing_handler(
        [this](const httplib::Request &request, httplib::Response &response) {
            const RequestTarget target = RequestTarget::parse(
                request.method, request.target, request.path, request.get_header_value("Host"));
            Reply refused;
            if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
                refused = Refusals::ofTarget(request, target);
            } else if (request.method == "POST" || request.has_header("Transfer-Encoding") ||
                       request.has_header("Content-Length")) {
                refused = Refusals::ofBody(request, target, options.requestMaxBytes);
            }
            if (refused.status == 200) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            response.set_header("Connection", "close");
            send(request, response, target, std::move(refused));
            return httplib::Server::HandlerResponse::Handled;
        });

    // The server calls this for every answer of status 400 or more. The
    // site's own pages already have a body; what has none is a request the
    // server refused before any page saw it.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request &request, httplib::Response &response) {
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const RequestTarget target = RequestTarget::parse(
                request.method, request.target, request.path, request.get_header_value("Host"));
            Reply reply;
            const bool multipart =
                request.get_header_value("Content-Type").starts_with("multipart/form-data");
            if (response.status == 413) {
                reply = Reply::error(413, "Envoi trop volumineux",
                                     "La requête dépasse " + formatSize(options.requestMaxBytes) +
                                         ", la taille maximale que le site accepte.",
                                     "request_too_large");
            } else if (response.status == 414) {
                reply = Reply::error(414, "Adresse trop longue",
                                     "L'adresse demandée est trop longue.", "uri_too_long");
            } else if (response.status == 400 && multipart) {
                reply = Reply::error(400, "Envoi illisible",
                                     "Le corps multipart/form-data de la requête est mal formé.",
                                     "bad_multipart");
            } else if (response.status == 400) {
                reply = Reply::error(400, "Requête mal formée",
                                     "Le site n'a pas pu lire cette requête.", "bad_request");
            } else {
                reply = Reply::error(response.status, "Requête refusée",
                                     "Le site ne peut pas répondre à cette requête.",
                                     "http_" + std::to_string(response.status));
            }
            send(request, response, target, std::move(reply));
            return httplib::Server::HandlerResponse::Handled;
        }));
}

void PracticeSite::Impl::holdAnswer()
{
    const int delay = answerDelayMs;
    if (delay <= 0) {
        return;
    }
    std::unique_lock lock(holdMutex);
    holdEnded.wait_for(lock, std::chrono::milliseconds(delay), [this] { return stopping; });
}

Reply PracticeSite::Impl::route(const httplib::Request &request, const std::string &path)
{
    const bool post = request.method == "POST";
    if (path == "/" && !post) {
        return adPages.home();
    }
    if (path == "/annonces" && !post) {
        return adPages.list(request);
    }
    if (path == "/ai") {
        return post ? adPages.deletionStep(request) : adPages.show(request);
    }
    if (path == "/ai/form/0" && !post) {
        return submission.form(request);
    }
    if (path == "/ai/form/1" && post) {
        return submission.submit(request);
    }
    if (path == "/ai/photo" && post) {
        return submission.upload(request);
    }
    if (path.starts_with("/ai/photos/") && !post) {
        const std::string rest = path.substr(std::string_view("/ai/photos/").size());
        const std::size_t slash = rest.find('/');
        return submission.photo(rest.substr(0, slash),
                                slash == std::string::npos ? "" : rest.substr(slash + 1));
    }
    if (path == "/ai/export.csv" && !post) {
        // The account's ads as a file to save: a download the site offers.
        Reply reply;
        reply.contentType = "text/csv; charset=utf-8";
        reply.attachment = "annonces.csv";
        for (const Ad &ad : ads.published()) {
            reply.body += ad.id + ';' + ad.title + "\r\n";
        }
        reply.event = QJsonObject{{"event", "export"}};
        return reply;
    }
    if (path.starts_with("/static/") && !post) {
        return StaticFiles::serve(path);
    }
    if (path == "/ai/form/0" || path == "/ai/form/1" || path == "/ai/photo") {
        Reply reply = Reply::error(405, "Méthode non acceptée",
                                   "Cette adresse ne s'ouvre pas ainsi ; passez par le formulaire.",
                                   "bad_method");
        return reply;
    }
    return Reply::error(404, "Page introuvable", "Cette page n'existe pas sur le site.",
                        "not_found");
}

void PracticeSite::Impl::send(const httplib::Request &request, httplib::Response &response,
                              const RequestTarget &target, Reply reply)
{
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType.c_str());
    // Every page reflects the site's state at the moment, so the browser
    // must not show a kept copy when the tool opens an address again.
    response.set_header("Cache-Control", "no-store");
    if (!reply.attachment.empty()) {
        response.set_header("Content-Disposition",
                            "attachment; filename=\"" + reply.attachment + "\"");
    }
    if (reply.status == 405) {
        response.set_header("Allow", "GET, HEAD, POST");
    }
    QJsonObject entry = reply.event;
    entry.insert("method", q(request.method));
    entry.insert("target", q(request.target));
    entry.insert("host", q(target.host));
    entry.insert("path", q(target.path));
    entry.insert("status", reply.status);
    recorder.record(std::move(entry));
}

PracticeSite::PracticeSite() : PracticeSite(Options()) {}

PracticeSite::PracticeSite(Options options) : d(std::make_unique<Impl>(std::move(options)))
{
    d->install();
}

PracticeSite::~PracticeSite()
{
    stop();
}

int PracticeSite::start(int port)
{
    if (d->started) {
        throw std::runtime_error("the practice site is already started");
    }
    const int bound = port == 0 ? d->server.bind_to_any_port("127.0.0.1")
                                : (d->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    d->port = bound;
    d->started = true;
    {
        const std::lock_guard lock(d->holdMutex);
        d->stopping = false;
    }
    d->listenEnded = false;
    d->thread = std::thread([this] {
        d->server.listen_after_bind();
        d->listenEnded = true;
    });
    // The server's stop() only takes effect once it runs; waiting here means
    // that a stop() right after start() cannot be lost. The socket already
    // accepts connections, so nothing is lost by the wait either.
    while (!d->server.is_running() && !d->listenEnded) {
        std::this_thread::yield();
    }
    return bound;
}

void PracticeSite::stop()
{
    if (d->thread.joinable()) {
        {
            const std::lock_guard lock(d->holdMutex);
            d->stopping = true;
        }
        d->holdEnded.notify_all();
        d->server.stop();
        d->thread.join();
    }
}

int PracticeSite::port() const
{
    return d->port;
}

const PracticeSite::Options &PracticeSite::options() const
{
    return d->options;
}

void PracticeSite::setPhotoUpload(PhotoUpload upload)
{
    d->submission.setPhotoUpload(upload);
}

void PracticeSite::setForeignContent(bool foreign)
{
    d->submission.setForeignContent(foreign);
}

void PracticeSite::setAnswerDelay(int milliseconds)
{
    d->answerDelayMs = milliseconds;
}

void PracticeSite::reset()
{
    d->ads.reset();
    d->drafts.reset();
}

std::vector<QJsonObject> PracticeSite::records() const
{
    return d->recorder.entries();
}

} // namespace practice
