"""Telnet login of the receiver (--telnet-port): option negotiation, login and password prompts and a
few canned console commands. It never runs a shell; everything it answers is fixed text.

Recorded (proto "telnet"): "connect", "option" (each DO/DONT/WILL/WONT the client sends, e.g.
"WILL 31"), "subneg" (terminal type, window size, speed), "login" (the user name), "password" (only
whether it was right; the password itself is never recorded), "command" (each console line),
"close".

Modes (--telnet-mode, or data key "telnet": {"mode": ...} read at each connection):
  normal    offers WILL ECHO and WILL SGA, asks DO TTYPE and DO NAWS, echoes what is typed
  refusing  refuses every option but terminal type and window size, as some receivers do: it
            announces WONT ECHO and WONT SGA, answers every DO with WONT and every WILL (but TTYPE,
            NAWS) with DONT, each time it is asked, and does not echo
"""

import socket
import socketserver
import threading

from receiverlib import ports

IAC, DONT, DO, WONT, WILL, SB, SE = 255, 254, 253, 252, 251, 250, 240
ECHO, SGA, TTYPE, NAWS, TSPEED = 1, 3, 24, 31, 32
VERBS = {DO: "DO", DONT: "DONT", WILL: "WILL", WONT: "WONT"}

LOGIN_PROMPT = b"dreambox login: "
PASSWORD_PROMPT = b"Password: "
SHELL_PROMPT = b"root@dreambox:~# "

CANNED = {
    "ls -al": "drwxr-xr-x    1 root     root            0 Jan  1 00:00 .\r\n"
              "drwxr-xr-x    1 root     root            0 Jan  1 00:00 ..\r\n"
              "-rw-r--r--    1 root     root          142 Jan  1 00:00 .profile\r\n",
    "free": "              total         used         free       shared      buffers\r\n"
            "  Mem:        30284        27412         2872            0         1560\r\n"
            " Swap:            0            0            0\r\n"
            "Total:        30284        27412         2872\r\n",
    "df -k": "Filesystem           1k-blocks      Used Available Use% Mounted on\r\n"
             "/dev/root                 5632      5632         0 100% /\r\n"
             "/dev/ide/host0/bus0/target0/lun0/part1\r\n"
             "                     156280320  80123456  76156864  51% /media/hdd\r\n",
    "ps": "  PID  Uid     VmSize Stat Command\r\n"
          "    1 root        420 S   init\r\n"
          "   42 root       9820 S   enigma\r\n",
    "top": "\x1b[H\x1b[JMem: 27412K used, 2872K free, 0K shrd, 1560K buff\r\n"
           "\x1b[7m  PID USER     STATUS   RSS  PPID %CPU %MEM COMMAND\x1b[0m\r\n"
           "   42 root     S       9820     1  3.1 32.4 enigma\r\n",
    "clear": "\x1b[H\x1b[J",
    "uname -a": "Linux dreambox 2.6.9 #1 Mon Jan 1 00:00:00 CET 2007 ppc unknown\r\n",
}


class TelnetSession(socketserver.BaseRequestHandler):
    """One connection: strips the protocol from the input, echoes typed text and plays the console."""

    def setup(self):
        self.state = self.server.receiver_state
        self.mode = "login"
        self.line = bytearray()
        self.user = ""
        self.failures = 0
        self.parse = "data"
        self.verb = 0
        self.sub = bytearray()
        self.last_cr = False
        self.open = True
        with self.state.lock:
            configured = (self.state.data.get("telnet") or {}).get("mode")
        self.refusing = (configured or self.server.mode) == "refusing"

    def send(self, data):
        if isinstance(data, str):
            data = data.encode("cp1252")
        self.request.sendall(data)

    def handle(self):
        self.request.settimeout(self.server.idle_timeout)
        self.state.record(proto="telnet", cmd="connect")
        offers = [IAC, WONT, ECHO, IAC, WONT, SGA] if self.refusing else [IAC, WILL, ECHO, IAC, WILL, SGA]
        self.send(bytes([IAC, DO, TTYPE, IAC, DO, NAWS] + offers + [IAC, SB, TTYPE, 1, IAC, SE]))
        self.send(b"\r\nWelcome to the Dreambox\r\n\r\n" + LOGIN_PROMPT)
        try:
            while self.open:
                chunk = self.request.recv(4096)
                if not chunk:
                    break
                for byte in chunk:
                    self.receive(byte)
                    if not self.open:
                        break
        except (OSError, socket.timeout):
            pass
        self.state.record(proto="telnet", cmd="close")

    # The telnet protocol: commands are recorded, data bytes go to the line discipline.
    def receive(self, b):
        if self.parse == "data":
            if b == IAC:
                self.parse = "command"
            else:
                self.typed(b)
        elif self.parse == "command":
            if b in VERBS:
                self.verb = b
                self.parse = "option"
            elif b == SB:
                self.sub = bytearray()
                self.parse = "sub"
            elif b == IAC:
                self.parse = "data"
                self.typed(b)
            else:
                self.parse = "data"
        elif self.parse == "option":
            self.state.record(proto="telnet", cmd="option", arg="%s %d" % (VERBS[self.verb], b))
            self.parse = "data"
            if self.refusing:
                self.refuse(self.verb, b)
        elif self.parse == "sub":
            if b == IAC:
                self.parse = "sub-iac"
            else:
                self.sub.append(b)
        elif self.parse == "sub-iac":
            if b == SE:
                self.state.record(proto="telnet", cmd="subneg", arg=self.describe_sub())
                self.parse = "data"
            else:
                self.sub.append(b)
                self.parse = "sub"

    def refuse(self, verb, option):
        if verb == DO:
            self.send(bytes([IAC, WONT, option]))
        elif verb == WILL and option not in (TTYPE, NAWS):
            self.send(bytes([IAC, DONT, option]))

    def describe_sub(self):
        sub = bytes(self.sub)
        if len(sub) >= 2 and sub[0] in (TTYPE, TSPEED) and sub[1] == 0:
            return "%d %s" % (sub[0], sub[2:].decode("ascii", "replace"))
        if len(sub) >= 5 and sub[0] == NAWS:
            return "%d %dx%d" % (NAWS, sub[1] * 256 + sub[2], sub[3] * 256 + sub[4])
        return " ".join(str(x) for x in sub)

    def typed(self, b):
        if b in (0, 10) and self.last_cr:
            self.last_cr = False
            return
        self.last_cr = b == 13
        if b in (13, 10):
            self.send(b"\r\n")
            line = bytes(self.line).decode("cp1252", "replace")
            self.line = bytearray()
            self.enter(line)
        elif b in (8, 127):
            if self.line:
                self.line.pop()
                if self.mode != "password" and not self.refusing:
                    self.send(b"\b \b")
        elif b >= 32:
            self.line.append(b)
            if self.mode != "password" and not self.refusing:
                self.send(bytes([b]))

    def enter(self, line):
        if self.mode == "login":
            self.user = line
            self.state.record(proto="telnet", cmd="login", arg=line)
            self.mode = "password"
            self.send(PASSWORD_PROMPT)
        elif self.mode == "password":
            ok = self.user == self.state.user and line == self.state.password
            self.state.record(proto="telnet", cmd="password", ok=ok)
            if ok:
                self.mode = "shell"
                self.send(b"\r\n\r\nBusyBox v1.1.2 built-in shell (ash)\r\n\r\n" + SHELL_PROMPT)
                return
            self.failures += 1
            if self.failures >= 3:
                self.send(b"\r\nLogin incorrect\r\n")
                self.open = False
                return
            self.mode = "login"
            self.send(b"\r\nLogin incorrect\r\n" + LOGIN_PROMPT)
        else:
            command = line.strip()
            self.state.record(proto="telnet", cmd="command", arg=command)
            if command in ("exit", "logout"):
                self.open = False
                return
            if command:
                answer = CANNED.get(command, "-sh: %s: not found\r\n" % command.split()[0])
                self.send(answer)
            self.send(SHELL_PROMPT)


class TelnetServer(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def start_telnet(state):
    if state.args.telnet_port is None:
        return None

    def make(port):
        server = TelnetServer(("127.0.0.1", port), TelnetSession)
        return server

    server = ports.listen(state.args.telnet_port, make)
    server.receiver_state = state
    server.idle_timeout = 600
    server.mode = state.args.telnet_mode
    threading.Thread(target=server.serve_forever, daemon=True).start()
    state.extra["telnet"] = server
    return {"telnet_port": server.server_address[1]}


def add_arguments(parser):
    parser.add_argument("--telnet-mode", default="normal", choices=("normal", "refusing"))


def register(registry):
    registry.service(start_telnet)
