/*
 * Turns generated names into Verilog identifiers by escaping every byte outside letters, digits
 * and '_', and checks IO names against the identifier form and a sorted reserved-word list. Both
 * paths share one byte table, kPlain, built at compile time. append_to writes the escaped form,
 * and size predicts its length without building it, so the two must escape exactly the same bytes.
 * io_name_problem never escapes anything: it only accepts or rejects a name, and gives back a
 * message prefix for the caller to complete.
 */
#include "backends/verilog/verilog_names.hpp"

#include <algorithm>
#include <array>

namespace velquin {
namespace {

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Bytes a Verilog identifier keeps as they are, by byte value.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> t{};
  for (int b = 0; b < 256; ++b) {
    // Bytes above 127 fall outside both letter and digit ranges whatever the signedness of char,
    // so they are never plain.
    const char c = static_cast<char>(b);
    t[b] = is_letter(c) || is_digit(c) || c == '_';
  }
  return t;
}();

// Casts to unsigned char first, so bytes above 127 index positions 128 to 255 rather than a
// negative position.
bool is_plain(char c) { return kPlain[static_cast<unsigned char>(c)]; }

// Words a port name must not be, sorted for binary search: the reserved words
// of Verilog and SystemVerilog, Icarus Verilog's own ("wreal", "wone",
// "bool"), and the C++ keywords and library names Verilator refuses as signal
// names because it turns signals into C++ members.
constexpr std::array<std::string_view, 335> kKeywords = {
    "abort", "accept_on", "alias", "alignas", "alignof", "always", "always_comb", "always_ff", "always_latch",
    "and", "and_eq", "asm", "assert", "assign", "assume", "atomic_cancel", "atomic_commit", "atomic_noexcept",
    "auto", "automatic", "before", "begin", "bind", "bins", "binsof", "bit", "bitand", "bitor", "bool", "break",
    "buf", "bufif0", "bufif1", "byte", "case", "casex", "casez", "catch", "cell", "chandle", "char", "char16_t",
    "char32_t", "char8_t", "checker", "class", "clocking", "cmos", "co_await", "co_return", "co_yield", "compl",
    "concept", "config", "const", "const_cast", "consteval", "constexpr", "constinit", "constraint", "context",
    "continue", "cover", "covergroup", "coverpoint", "cross", "deassign", "decltype", "default", "defparam",
    "delete", "deque", "design", "disable", "dist", "do", "double", "dynamic_cast", "edge", "else", "end",
    "endcase", "endchecker", "endclass", "endclocking", "endconfig", "endfunction", "endgenerate", "endgroup",
    "endinterface", "endmodule", "endpackage", "endprimitive", "endprogram", "endproperty", "endsequence",
    "endspecify", "endtable", "endtask", "enum", "event", "eventually", "expect", "explicit", "export", "extends",
    "extern", "false", "final", "first_match", "float", "for", "force", "foreach", "forever", "fork", "forkjoin",
    "friend", "function", "generate", "genvar", "global", "goto", "highz0", "highz1", "if", "iff", "ifnone",
    "ignore_bins", "illegal_bins", "implements", "implies", "import", "incdir", "include", "initial", "inline",
    "inout", "input", "inside", "instance", "int", "integer", "interconnect", "interface", "intersect", "join",
    "join_any", "join_none", "large", "let", "liblist", "library", "list", "local", "localparam", "logic", "long",
    "longint", "macromodule", "map", "matches", "medium", "modport", "module", "mutable", "namespace", "nand",
    "negedge", "nettype", "new", "nexttime", "nmos", "noexcept", "nor", "noshowcancelled", "not", "not_eq",
    "notif0", "notif1", "null", "nullptr", "operator", "or", "or_eq", "output", "override", "package", "packed",
    "parameter", "pmos", "posedge", "primitive", "priority", "private", "program", "property", "protected",
    "public", "pull0", "pull1", "pulldown", "pullup", "pulsestyle_ondetect", "pulsestyle_onevent", "pure", "queue",
    "rand", "randc", "randcase", "randsequence", "rcmos", "real", "realtime", "ref", "reflexpr", "reg", "register",
    "reinterpret_cast", "reject_on", "release", "repeat", "requires", "restrict", "return", "rnmos", "rpmos",
    "rtran", "rtranif0", "rtranif1", "s_always", "s_eventually", "s_nexttime", "s_until", "s_until_with",
    "sc_clock", "sc_in", "sc_inout", "sc_out", "sc_signal", "scalared", "sequence", "set", "short", "shortint",
    "shortreal", "showcancelled", "signed", "sizeof", "small", "soft", "solve", "specify", "specparam", "stack",
    "static", "static_assert", "static_cast", "string", "strong", "strong0", "strong1", "struct", "super",
    "supply0", "supply1", "switch", "sync_accept_on", "sync_reject_on", "synchronized", "table", "tagged", "task",
    "template", "this", "thread_local", "throughout", "throw", "time", "timeprecision", "timeunit", "tran",
    "tranif0", "tranif1", "transaction_safe", "transaction_safe_dynamic", "tri", "tri0", "tri1", "triand", "trior",
    "trireg", "true", "try", "type", "typedef", "typeid", "typename", "uint16_t", "uint32_t", "uint8_t", "union",
    "unique", "unique0", "unsigned", "until", "until_with", "untyped", "use", "using", "uwire", "var", "vector",
    "vectored", "virtual", "void", "volatile", "wait", "wait_order", "wand", "wchar_t", "weak", "weak0", "weak1",
    "while", "wildcard", "wire", "with", "within", "wone", "wor", "wreal", "xnor", "xor", "xor_eq",
};
// The binary search in io_name_problem relies on this order, so a word added out of place fails
// the build here.
static_assert(std::is_sorted(kKeywords.begin(), kKeywords.end()));

}  // namespace

void VerilogName::append_to(std::string& out) const {
  // Nearly every name is plain: it is appended in one piece.
  const auto first_other = std::find_if_not(raw.begin(), raw.end(), is_plain);
  // The plain prefix goes in with one append; the loop below handles the rest byte by byte, since
  // plain bytes may still follow an escaped one.
  out.append(raw.begin(), first_other);
  static constexpr char kHex[] = "0123456789abcdef";
  for (auto it = first_other; it != raw.end(); ++it) {
    const auto b = static_cast<unsigned char>(*it);
    if (kPlain[b]) {
      out += *it;
    } else {
      // High nibble, then low nibble, so each escape is exactly three characters: '.' (0x2e) in
      // "a.b" gives "a_2eb".
      const char esc[3] = {'_', kHex[b >> 4], kHex[b & 15]};
      out.append(esc, 3);
    }
  }
}

size_t VerilogName::size() const {
  // Must count the same bytes append_to escapes, each adding two characters to its one: "a.b"
  // counts 3 + 2 = 5, the length of "a_2eb".
  const auto others = std::count_if(raw.begin(), raw.end(), [](char c) { return !is_plain(c); });
  return raw.size() + 2 * static_cast<size_t>(others);
}

std::string_view io_name_problem(std::string_view name) {
  // An empty name fails here, and so does a leading digit, since only a letter or '_' passes the
  // first check; the remaining bytes may be any plain byte.
  const bool simple = !name.empty() && (is_letter(name[0]) || name[0] == '_') &&
                      std::all_of(name.begin() + 1, name.end(), is_plain);
  if (!simple) return "io_name must be a Verilog identifier (a letter or _, then letters, digits or _), got ";
  // Runs only after the form is valid; the comparison is exact and case-sensitive, so "Module"
  // passes while "module" fails.
  if (std::binary_search(kKeywords.begin(), kKeywords.end(), name))
    return "io_name must not be a word the Verilog tools reserve, got ";
  // An empty view means no problem; both messages end in "got " so the caller can append the name.
  return {};
}

}  // namespace velquin
