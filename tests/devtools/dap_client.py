"""A small Debug Adapter Protocol client over TCP, for the player's debug port."""
import json
import socket
import time


class DapClient:
    def __init__(self, port, timeout=30.0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.timeout = timeout
        self.buffer = b""
        self.seq = 1
        self.pending = []  # messages read but not yet asked for
        self.outputs = []

    def close(self):
        self.sock.close()

    def send_raw(self, data: bytes):
        self.sock.sendall(data)

    def send(self, message):
        body = json.dumps(message).encode()
        self.send_raw(b"Content-Length: %d\r\n\r\n" % len(body) + body)

    def read_message(self):
        """The next message, or None when the player closed the connection."""
        while True:
            end = self.buffer.find(b"\r\n\r\n")
            if end >= 0:
                headers = self.buffer[:end].decode()
                length = int(headers.split(":", 1)[1])
                if len(self.buffer) >= end + 4 + length:
                    body = self.buffer[end + 4:end + 4 + length]
                    self.buffer = self.buffer[end + 4 + length:]
                    message = json.loads(body)
                    if message.get("event") == "output":
                        self.outputs.append(message["body"]["output"])
                    return message
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk

    def wait_for(self, match, what):
        deadline = time.monotonic() + self.timeout
        for i, m in enumerate(self.pending):
            if match(m):
                return self.pending.pop(i)
        while time.monotonic() < deadline:
            m = self.read_message()
            if m is None:
                raise AssertionError(f"connection closed while waiting for {what}")
            if match(m):
                return m
            self.pending.append(m)
        raise AssertionError(f"timed out waiting for {what}")

    def request(self, command, arguments=None, expect_success=True):
        seq = self.seq
        self.seq += 1
        message = {"seq": seq, "type": "request", "command": command}
        if arguments is not None:
            message["arguments"] = arguments
        self.send(message)
        r = self.wait_for(lambda m: m.get("type") == "response" and m.get("request_seq") == seq,
                          f"the answer to {command}")
        if expect_success and not r["success"]:
            raise AssertionError(f"{command} failed: {r.get('message')}")
        return r

    def event(self, name):
        return self.wait_for(lambda m: m.get("type") == "event" and m.get("event") == name,
                             f"a {name} event")
