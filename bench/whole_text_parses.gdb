# Prints a line for each time a text of over 100 kB is parsed whole (a DOM, or the on-demand
# reader's index of it), with the thread and the caller: how often a start reads the stored document.
# Needs gdb, which the build and the tests do not.
#
#   QT_QPA_PLATFORM=xcb xvfb-run -a gdb -q -batch -x bench/whole_text_parses.gdb --args build/release/quorvel
#   (in a scratch HOME whose data folder holds boards.json; end it with `timeout -s TERM 15`)
set pagination off
set breakpoint pending on
set print thread-events off
python
import gdb
class Parse(gdb.Breakpoint):
    def stop(self):
        caller = gdb.selected_frame().older()
        name = (caller.name() or "?") if caller else "?"
        # A DOM's own stage 1 is that DOM's parse, counted once.
        if int(gdb.parse_and_eval("$rdx")) > 100000 and "dom_parser_implementation::parse" not in name:
            print("PARSE %s len=%d thread=%s from %s" % (self.location.split("::")[-1], int(gdb.parse_and_eval("$rdx")),
                                                        gdb.selected_thread().name, name))
        return False
for impl in ["haswell", "icelake", "westmere", "fallback"]:
    Parse("simdjson::%s::dom_parser_implementation::stage1" % impl)
    Parse("simdjson::%s::dom_parser_implementation::parse" % impl)
end
run
