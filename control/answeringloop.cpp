/*
 * Serves one client at a time on a thread of its own, which another thread can end whenever it
 * likes. start() opens the wake pipe and the socket before it launches run(), and stop() joins
 * that thread before it closes either. The mutex guards m_stopping and m_current, through which
 * both threads settle who ends a connection accepted at the last moment.
 */
#include "answeringloop.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

bool AnsweringLoop::Conversation::send(const std::string &bytes) const
{
    return localsocket::writeFully(fd, bytes.data(), bytes.size(), deadline) ==
           localsocket::Transfer::Complete;
}

std::string AnsweringLoop::Conversation::readToEnd() const
{
    std::string rest;
    char buffer[4096];
    size_t got = 0;
    // End of stream, failure and a passed deadline all end the loop alike: the caller gets what
    // had arrived, without the reason.
    while (localsocket::readSome(fd, buffer, sizeof buffer, &got, deadline) ==
           localsocket::Transfer::Complete)
        rest.append(buffer, got);
    return rest;
}

AnsweringLoop::~AnsweringLoop()
{
    stop();
}

bool AnsweringLoop::start(const std::string &path, Handlers handlers,
                          std::optional<std::chrono::milliseconds> bound, std::string *error)
{
    if (pipe2(m_wake, O_CLOEXEC) != 0) {
        *error = std::string("cannot make a wake pipe: ") + std::strerror(errno);
        return false;
    }
    // The pipe is already open here, so a refused path goes through stop(), which skips the join
    // and closes both ends.
    if (!localsocket::listenAt(path, &m_socket, error)) {
        stop();
        return false;
    }
    m_handlers = std::move(handlers);
    m_bound = bound;
    m_stopping = false;
    m_thread = std::thread(&AnsweringLoop::run, this);
    return true;
}

void AnsweringLoop::stop()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            if (m_current >= 0)
                shutdown(m_current, SHUT_RD);
        }
        // run() never reads this byte, so the pipe stays readable and the next poll() sees it even
        // if a conversation is still going on now.
        const char wake = 0;
        if (write(m_wake[1], &wake, 1) != 1)
            std::terminate(); // the thread could never be stopped
        m_thread.join();
    }
    localsocket::closeListening(&m_socket);
    for (int &fd : m_wake) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void AnsweringLoop::run()
{
    for (;;) {
        pollfd ready[2] = {{m_socket.fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready[1].revents)
            return;
        const int fd = accept4(m_socket.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        {
            // A connection accepted after stop() looked at m_current would miss its shutdown, so
            // it is closed unanswered.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping) {
                close(fd);
                return;
            }
            m_current = fd;
        }
        if (m_handlers.accepted)
            m_handlers.accepted();
        Conversation conversation;
        conversation.fd = fd;
        if (m_bound)
            conversation.deadline = localsocket::Clock::now() + *m_bound;
        conversation.status = conversation.request.readFrom(fd, conversation.deadline);
        m_handlers.answer(conversation);
        {
            // Cleared before the close, so that stop() cannot shut down a descriptor number the
            // system has since reused.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_current = -1;
        }
        close(fd);
    }
}
