/*
 * Sets up and runs a real Prosody XMPP server in a temporary folder. prepare() writes the
 * certificates, Lua modules and configuration and registers the accounts; start() launches the
 * server on that configuration and waits for its client port, so prepare() has to succeed first.
 * stop() ends the process but leaves the folder, which lets a later start() go on with the same
 * accounts. Steps that fail return false and leave the reason in m_why.
 */
#include "support/prosody_server.h"

#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>

#include <unistd.h>

namespace {

// Delivers a room message to every member of the room, from "<room>@<service>/<sender>", the way the
// community's server hands room messages to members who never join the room.
const char* const kFanoutModule = R"lua(
local st = require "util.stanza";
local jid = require "util.jid";
local members = module:get_option("room_fanout_members", {});
module:hook("message/bare", function(event)
    local stanza = event.stanza;
    if stanza.attr.type ~= "groupchat" then return; end
    local room = jid.node(stanza.attr.to);
    local list = members[room];
    if not list then return; end
    local sender = jid.node(stanza.attr.from);
    for _, member in ipairs(list) do
        local online = prosody.bare_sessions[member .. "@localhost"];
        for _, session in pairs(online and online.sessions or {}) do
            local copy = st.clone(stanza);
            copy.attr.from = jid.bare(stanza.attr.to) .. "/" .. sender;
            copy.attr.to = session.full_jid;
            module:send(copy);
        end
    end
    return true;
end, 100);
)lua";

// The server's IQ pushes ("push" with `type` and `jsonStr`), asked for over HTTP by the stand-in community server.
const char* const kPushModule = R"lua(
module:depends("http");
local st = require "util.stanza";
local serial = 0;
module:provides("http", {
    route = {
        ["POST"] = function(event)
            local members, kind, payload = event.request.body:match("^([^\n]*)\n([^\n]*)\n(.*)$");
            if not members then return 400; end
            for member in members:gmatch("[^,]+") do
                local online = prosody.bare_sessions[member .. "@" .. module.host];
                for _, session in pairs(online and online.sessions or {}) do
                    serial = serial + 1;
                    module:send(st.iq({ type = "set", from = module.host, to = session.full_jid, id = "push" .. serial })
                        :tag("push", { xmlns = "com.skelby.push", type = kind, jsonStr = payload }));
                end
            end
            return 200;
        end;
    };
});
)lua";

// What passed through: one JSON line per routed one-to-one chat message (Options::archivePath).
const char* const kArchiveModule = R"lua(
local json = require "util.json";
local jid = require "util.jid";
local path = module:get_option_string("walk_archive_path");
local function record(event)
    local stanza = event.stanza;
    if stanza.attr.type ~= "chat" then return; end
    local body = stanza:get_child_text("body");
    if not body then return; end
    local ext = stanza:get_child("extension", "com.xml.extension");
    local to = jid.bare(stanza.attr.to or "");
    local entry = {
        from = jid.node(stanza.attr.from or "") or "";
        to = jid.node(to) or "";
        body = body;
        id = ext and ext:get_child_text("local_id") or "";
        msgType = ext and ext:get_child_text("msgType") or "1";
        create_time = ext and ext:get_child_text("create_time") or "0";
        offline = prosody.bare_sessions[to] == nil;
    };
    local f = io.open(path, "a");
    if f then f:write(json.encode(entry), "\n"); f:close(); end
end
module:hook("message/bare", record, 10);
module:hook("message/full", record, 10);
)lua";

// Turns text into a quoted Lua string for the configuration. The text must not hold a line break,
// since a quoted Lua string cannot run over a bare one.
QString luaString(const QString& text)
{
    QString escaped = text;
    // Backslashes are doubled first; in the other order the ones added in front of quotes would be
    // doubled too, and the quote would end the string early.
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

// Creates or replaces the file; a write that takes fewer bytes than given counts as a failure.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

// Prosody serves an HTTP module under its own name, hence the path /ttd_push for mod_ttd_push. The
// address is of use only with a non-zero pushPort, as port 0 leaves HTTP off.
QString ProsodyServer::pushUrl() const
{
    return QStringLiteral("http://%1:%2/ttd_push").arg(m_host).arg(m_options.pushPort);
}

// Both programs are needed: prosodyctl registers accounts and prosody is the server itself.
bool ProsodyServer::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("prosody")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("prosodyctl")).isEmpty();
}

ProsodyServer::ProsodyServer(QString host, Options options)
    : m_host(std::move(host))
    , m_options(std::move(options))
{
}

ProsodyServer::~ProsodyServer() { stop(); }

// Gives an empty string when the log cannot be opened, for instance before the first start.
QString ProsodyServer::logText() const
{
    QFile f(m_dir.filePath(QStringLiteral("prosody.log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Accounts belong to the virtual host "localhost", whatever m_host is; m_host is the address
// listened on.
bool ProsodyServer::setPassword(const QString& user, const QString& password)
{
    // Registering an existing account again replaces its password; the running server reads it at the next login.
    return run(QStringList{QStringLiteral("register"), user, QStringLiteral("localhost"), password});
}

// Runs one prosodyctl command and waits up to 30 seconds for it. The --config argument points it
// at this server's own data folder instead of the system's installation.
bool ProsodyServer::run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("prosodyctl"),
            QStringList{QStringLiteral("--config"), m_dir.filePath("prosody.cfg.lua")} + args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        m_why = QStringLiteral("prosodyctl %1 failed: %2")
                    .arg(args.join(u' '), QString::fromUtf8(p.readAllStandardError()));
        return false;
    }
    return true;
}

// Stops at the first step that fails. The order matters: the configuration names the certificate
// paths, and registering accounts needs the finished configuration.
bool ProsodyServer::prepare()
{
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return false;
    }
    const QString dir = m_dir.path();
    for (const char* sub : {"data", "plugins", "certs"}) {
        if (!QDir(dir).mkpath(QString::fromLatin1(sub))) {
            m_why = QStringLiteral("cannot make folders");
            return false;
        }
    }
    m_certificates = TestCertificates::make(m_dir.filePath("certs"), m_host);
    if (!m_certificates.isValid()) {
        m_why = QStringLiteral("cannot make certificates");
        return false;
    }
    // Prosody finds a module called ttd_push in a file named mod_ttd_push.lua under plugin_paths.
    // The file is written even when push is off, as a module does nothing until it is enabled.
    if (!writeFile(m_dir.filePath("plugins/mod_ttd_push.lua"), kPushModule)) {
        m_why = QStringLiteral("cannot write the push module");
        return false;
    }
    if (!writeFile(m_dir.filePath("plugins/mod_room_fanout.lua"), kFanoutModule)) {
        m_why = QStringLiteral("cannot write the room module");
        return false;
    }
    // Builds the inside of a Lua table: room "a" with members "x" and "y" becomes ["a"] = { "x",
    // "y" }; and Lua accepts the last semicolon. Without rooms the text is empty and the table has
    // no entries.
    QString rooms;
    for (auto it = m_options.roomMembers.begin(); it != m_options.roomMembers.end(); ++it) {
        QStringList quoted;
        for (const QString& m : it.value())
            quoted << luaString(m);
        rooms += QStringLiteral("[%1] = { %2 }; ").arg(luaString(it.key()), quoted.join(QStringLiteral(", ")));
    }
    // Port 0 means no push, so no HTTP port is opened. Otherwise HTTP listens on m_host alone with
    // HTTPS off, and http_default_host sends requests addressed to a host Prosody does not know,
    // such as a bare IP address, to "localhost", where the module is loaded.
    const QString http = m_options.pushPort == 0
                             ? QStringLiteral("http_ports = { }")
                             : QStringLiteral("http_ports = { %1 }\nhttp_interfaces = { %2 }\nhttps_ports = { }\n"
                                              "http_default_host = \"localhost\"")
                                   .arg(m_options.pushPort)
                                   .arg(luaString(m_host));
    // Follows "posix" directly in the module list, so each added name brings its own leading
    // semicolon: with push and archive on, the list ends in "posix"; "ttd_push"; "walk_archive".
    QString pushModule = m_options.pushPort == 0 ? QString() : QStringLiteral("; \"ttd_push\"");
    // Stays empty without an archive path, which leaves a blank line in the configuration.
    QString archive;
    if (!m_options.archivePath.isEmpty()) {
        if (!writeFile(m_dir.filePath("plugins/mod_walk_archive.lua"), kArchiveModule)) {
            m_why = QStringLiteral("cannot write the archive module");
            return false;
        }
        pushModule += QStringLiteral("; \"walk_archive\"");
        archive = QStringLiteral("walk_archive_path = ") + luaString(m_options.archivePath);
    }
    // Prosody refuses to run as root unless told; as anyone else the setting is not wanted.
    const QString config =
        QStringLiteral(R"lua(
run_as_root = %11
daemonize = false
pidfile = %1
data_path = %2
plugin_paths = { %3 }
certificates = %4
interfaces = { %5 }
c2s_ports = { 5222 }
c2s_direct_tls_ports = { }
legacy_ssl_ports = { }
s2s_ports = { }
c2s_require_encryption = true
allow_unencrypted_plain_auth = false
authentication = "internal_plain"
log = { info = %6 }
modules_enabled = { "roster"; "saslauth"; "tls"; "disco"; "ping"; "posix"%12 }
%13
%14
modules_disabled = { "s2s" }
ssl = { certificate = %7; key = %8 }
VirtualHost "localhost"
Component %9 "muc"
    modules_enabled = { "room_fanout" }
    room_fanout_members = { %10 }
)lua")
            .arg(luaString(m_dir.filePath("prosody.pid")), luaString(m_dir.filePath("data")),
                 luaString(m_dir.filePath("plugins")), luaString(m_dir.filePath("certs")), luaString(m_host),
                 luaString(m_dir.filePath("prosody.log")), luaString(m_certificates.serverCertPath),
                 luaString(m_certificates.serverKeyPath),
                 luaString(m_options.roomService + QStringLiteral(".localhost")), rooms,
                 ::geteuid() == 0 ? QStringLiteral("true") : QStringLiteral("false"), pushModule, http)
            .arg(archive);
    if (!writeFile(m_dir.filePath("prosody.cfg.lua"), config.toUtf8())) {
        m_why = QStringLiteral("cannot write the configuration");
        return false;
    }
    // prosodyctl stores the accounts in the data folder, so the server need not be running yet and
    // finds them when it starts.
    for (auto it = m_options.accounts.begin(); it != m_options.accounts.end(); ++it) {
        if (!run(QStringList{QStringLiteral("register"), it.key(), QStringLiteral("localhost"), it.value()}))
            return false;
    }
    return true;
}

// Ends a running server first, so calling it again is a restart. timeoutMs covers only the wait
// for the port; launching the program has its own limit of 10 seconds.
bool ProsodyServer::start(int timeoutMs)
{
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // "-F" keeps Prosody in the foreground, so m_process is the server itself; one that detached
    // could not be watched or ended through it.
    m_process->start(QStringLiteral("prosody"),
                     QStringList{QStringLiteral("--config"), m_dir.filePath("prosody.cfg.lua"), QStringLiteral("-F")});
    if (!m_process->waitForStarted(10000)) {
        m_why = QStringLiteral("prosody did not start");
        return false;
    }
    // Ready once its client port accepts a connection.
    bool accepting = false;
    // The condition also holds once the process has died, which saves waiting out the timeout.
    // That is why `accepting`, and not the end of the wait, decides the result.
    waitUntil(
        [&] {
            if (m_process->state() != QProcess::Running)
                return true;
            QTcpSocket probe;
            probe.connectToHost(m_host, 5222);
            accepting = probe.waitForConnected(200);
            return accepting;
        },
        timeoutMs);
    // The process output and the log both go into the reason, as an early failure may show up in
    // only one of them. A server that runs but was not reached stays up until stop().
    if (!accepting)
        m_why = QStringLiteral("prosody does not accept connections: ") + QString::fromUtf8(m_process->readAll()) +
                logText();
    return accepting;
}

// Does nothing without a process, so start() and the destructor can call it at any time.
void ProsodyServer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Asks Prosody to shut down in order and kills it only after 10 seconds; the wait that
        // follows collects a killed process.
        m_process->terminate();
        if (!m_process->waitForFinished(10000))
            m_process->kill();
        m_process->waitForFinished(5000);
    }
    // Comes after the waiting, since destroying a QProcess that still runs kills its program
    // outright.
    m_process.reset();
}
