# Asks the local test service (tests/service/velko_test_service.py) what it received, or tells it to revoke a key.
#   velko.py BASE CA count KEY PATH    requests to PATH with that board key
#   velko.py BASE CA events KEY        change-log events uploaded with that key
#   velko.py BASE CA revoke KEY        every later request with that key is answered 401
#   velko.py BASE CA behave MODE       every later board request answers as MODE says (trickle, huge, endless, normal)
#   velko.py - - log FILE              change-log events the document holds, over its notes and deleted notes
import json
import ssl
import sys
import urllib.request

base, ca, command = sys.argv[1], sys.argv[2], sys.argv[3]

if command == "log":
    doc = json.load(open(sys.argv[4]))
    notes = doc.get("pages", []) + doc.get("deleted", [])
    print(sum(len(note.get("log") or []) for note in notes))
    sys.exit(0)

context = ssl.create_default_context(cafile=ca)


def ask(path, body=None):
    data = json.dumps(body).encode() if body is not None else None
    request = urllib.request.Request(base + path, data=data, method="POST" if data else "GET")
    with urllib.request.urlopen(request, context=context, timeout=10) as answer:
        return json.loads(answer.read() or b"null")


if command == "revoke":
    ask("/control/revoke", {"key": sys.argv[4]})
    sys.exit(0)
if command == "behave":
    ask("/control/behave", {"mode": sys.argv[4]})
    sys.exit(0)
key = sys.argv[4]
mine = [r for r in ask("/recorded") if r["headers"].get("X-Board-Key") == key]
if command == "count":
    print(sum(1 for r in mine if r["path"] == sys.argv[5]))
elif command == "events":
    print(sum(len(json.loads(r["body"])["events"]) for r in mine if r["path"] == "/v2/board/ink"))
else:
    sys.exit("unknown command " + command)
