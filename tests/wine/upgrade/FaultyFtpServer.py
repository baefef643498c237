#!/usr/bin/python3
"""A scripted FTP server that fails in one chosen way, for the tests of the FTP bounds.

It speaks just enough FTP for an active-mode binary upload (USER, PASS, TYPE, PORT, STOR, QUIT)
and fails at the point --fault names:

  silent      accepts the connection and never sends its greeting
  no-reply    greets, then never answers the user name
  refuse      refuses the password (530)
  no-data     answers STOR with 150 and never opens the data connection
  stall       opens the data connection, takes --stall-after bytes and stops reading
  slow        takes the data at --slow-rate bytes a second, then answers 226
  abort       takes the data, then answers 426 (the upload did not arrive whole)
  none        takes the data and answers 226

Every command line received goes to --log, one a line, and "stored NAME BYTES" when an upload
ended; "fault SECONDS" marks when the fault began, and "begin SECONDS" when a step of the client
that may meet it did: a connection accepted, and TYPE, the first command of each upload
(time.monotonic(), the same clock for every process of the machine). Prints "ready" once it
listens. It ends by itself after --lifetime seconds.
"""
import argparse
import socket
import threading
import time


def mark(log, what):
    log.write("%s %.3f\n" % (what, time.monotonic()))


def mark_fault(log):
    mark(log, "fault")


def serve(client, options, log):
    def reply(text):
        client.sendall((text + "\r\n").encode())

    mark(log, "begin")

    if options.fault == "silent":
        mark_fault(log)
        time.sleep(options.lifetime)
        return
    reply("220 Corvane FTP")
    port = None
    reader = client.makefile("rb")
    for raw in reader:
        line = raw.decode("latin-1").rstrip("\r\n")
        log.write(line + "\n")
        verb, _, argument = line.partition(" ")
        verb = verb.upper()
        if options.fault == "no-reply":
            mark_fault(log)
            time.sleep(options.lifetime)
            return
        if verb == "USER":
            reply("331 Password required")
        elif verb == "PASS" and options.fault == "refuse":
            mark_fault(log)
            reply("530 Login incorrect")
        elif verb == "PASS":
            reply("230 Logged in")
        elif verb == "TYPE":
            mark(log, "begin")
            reply("200 Type set")
        elif verb == "PORT":
            fields = [int(v) for v in argument.split(",")]
            port = (".".join(str(v) for v in fields[:4]), fields[4] * 256 + fields[5])
            reply("200 PORT command successful")
        elif verb == "STOR":
            reply("150 Opening data connection")
            if options.fault == "no-data":
                mark_fault(log)
                time.sleep(options.lifetime)
                return
            received = receive(port, options, log)
            log.write("stored %s %d\n" % (argument, received))
            if options.fault == "abort":
                mark_fault(log)
                reply("426 Transfer aborted")
            else:
                reply("226 Transfer complete")
        elif verb == "QUIT":
            reply("221 Goodbye")
            return
        else:
            reply("502 Not implemented")


def receive(port, options, log):
    data = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    # A small receive window, so that a reader that stops holds the sender back soon.
    data.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    data.settimeout(options.lifetime)
    data.connect(port)
    received = 0
    with data:
        while True:
            if options.fault == "stall" and received >= options.stall_after:
                mark_fault(log)
                time.sleep(options.lifetime)
                return received
            want = 8192
            if options.fault == "slow":
                want = max(1, options.slow_rate // 10)
                time.sleep(0.1)
            chunk = data.recv(want)
            if not chunk:
                return received
            received += len(chunk)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--fault", required=True,
                        choices=["silent", "no-reply", "refuse", "no-data", "stall", "slow",
                                 "abort", "none"])
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=21)
    parser.add_argument("--log", required=True)
    parser.add_argument("--stall-after", type=int, default=65536)
    parser.add_argument("--slow-rate", type=int, default=20000)
    parser.add_argument("--lifetime", type=float, default=120)
    options = parser.parse_args()

    log = open(options.log, "a", buffering=1)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((options.address, options.port))
    listener.listen(5)
    listener.settimeout(1.0)
    print("ready", flush=True)
    end = time.monotonic() + options.lifetime
    while time.monotonic() < end:
        try:
            client, _ = listener.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve, args=(client, options, log), daemon=True).start()


if __name__ == "__main__":
    main()
