/*
 * Turns .art text into lists of drawing operations, one list per picture and language. Loading
 * cuts lines into tokens, builds a statement tree and sorts its top level into constants, texts,
 * tables, templates and pictures. expand() then walks the stored pictures with a stack of name
 * scopes, replacing names, computing expressions and writing templates out in place. Names are
 * resolved only at that point, so a definition may follow its use or sit in another file, and
 * setTable() has to come before expand() to have an effect. Loading reports errors by return
 * value; expansion throws SourceError inside and expand() turns it into a message.
 */
#include "tools/artgen/ArtSource.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "engine/core/Utf8.h"

namespace artgen {

namespace {

// Thrown inside expansion and caught at the picture boundary, where the message gets the
// picture's name and source line in front.
struct SourceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The order matters: picture() finds the two Chinese versions by their places 1 and 2. loadText()
// demands a wording in each of these languages for every text.
const char* const kLanguages[] = {"ja", "zh", "sh", "en"};

// A quote ends a word, which lets tokenize() see key="some text" as the word key= followed by
// quoted text.
bool isWordChar(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '"';
}

// Splits one line into tokens; '#' followed by a blank (or ending the line) starts a comment.
bool tokenize(const std::string& line, std::vector<ArtSource::Token>& out, std::string& error) {
    size_t i = 0;
    // Expects i on the opening quote and leaves it just past the closing one. A backslash and n
    // make a line break; a backslash before another character gives that character, so \" puts a
    // quote into the text.
    auto readQuoted = [&](std::string& text) -> bool {
        ++i;  // opening quote
        while (i < line.size() && line[i] != '"') {
            if (line[i] == '\\' && i + 1 < line.size()) {
                char n = line[i + 1];
                text += n == 'n' ? '\n' : n;
                i += 2;
            } else {
                text += line[i++];
            }
        }
        if (i >= line.size()) {
            error = "unterminated quoted text";
            return false;
        }
        ++i;  // closing quote
        return true;
    };
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // A '#' directly followed by something else starts a token, so a colour such as #ff8800
        // can stand alone. The test is made at the start of a token only; a '#' inside a word
        // belongs to the word.
        if (c == '#' && (i + 1 >= line.size() || line[i + 1] == ' ' || line[i + 1] == '\t' ||
                         line[i + 1] == '#')) {
            break;
        }
        ArtSource::Token tok;
        if (c == '"') {
            if (!readQuoted(tok.text))
                return false;
            tok.quoted = true;
            out.push_back(tok);
            continue;
        }
        std::string word;
        while (i < line.size() && isWordChar(line[i])) {
            if (line[i] == '(') {  // an expression may hold blanks: read to the matching ')'
                // Blanks, quotes and '#' are plain text until the brackets balance. So x=($W / 2)
                // stays one word, and the outer loop then goes on with whatever touches the
                // closing bracket, as in (1+2)*3.
                int depth = 0;
                while (i < line.size()) {
                    if (line[i] == '(')
                        ++depth;
                    if (line[i] == ')')
                        --depth;
                    word += line[i++];
                    if (depth == 0)
                        break;
                }
                if (depth != 0) {
                    error = "unbalanced parentheses";
                    return false;
                }
                continue;
            }
            word += line[i++];
        }
        // Splits at the first '='. A lone "=" has eq at 0 and stays a plain token, which is how
        // the one-line picture form is recognised; a word that starts with '(' is an expression
        // and is not split.
        size_t eq = word.find('=');
        if (eq != std::string::npos && eq > 0 && word[0] != '(') {
            tok.key = word.substr(0, eq);
            tok.text = word.substr(eq + 1);
            // The word loop stopped at a quote right after "key=", so the quoted text is the
            // value. It is marked as quoted because later steps take such text as it stands.
            if (tok.text.empty() && i < line.size() && line[i] == '"') {
                if (!readQuoted(tok.text))
                    return false;
                tok.quoted = true;
            }
        } else {
            tok.text = word;
        }
        out.push_back(tok);
    }
    return true;
}

// Tells loadText() whether an 'end' must follow. A picture with an unquoted lone "=" is complete
// on its line; without one it has a body.
bool opensBlock(const std::string& op, const std::vector<ArtSource::Token>& args) {
    if (op == "picture") {
        for (const auto& a : args) {
            if (a.key.empty() && !a.quoted && a.text == "=")
                return false;
        }
        return true;
    }
    return op == "template" || op == "group" || op == "for" || op == "table";
}

// --- expressions: numbers, $names, + - * /, parentheses, min() max() ---

class ExprParser {
public:
    // Keeps references to both arguments, so the text and the function must outlive the parser; a
    // temporary would dangle before parse() runs.
    ExprParser(const std::string& s, const std::function<std::string(const std::string&)>& look)
        : s_(s), look_(look) {}
    // sum() calls product(), which calls unary(), which calls atom(), so the deeper operators bind
    // tighter: 2+3*4 gives 14. Text left over after a complete sum is an error, so "2 3" is
    // refused and not read as 2.
    double parse() {
        double v = sum();
        skip();
        if (p_ != s_.size())
            fail();
        return v;
    }

private:
    void skip() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t'))
            ++p_;
    }
    [[noreturn]] void fail() { throw SourceError("bad expression '" + s_ + "'"); }
    // Works from left to right: 10-4-3 is (10-4)-3 = 3.
    double sum() {
        double v = product();
        for (;;) {
            skip();
            if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) {
                char o = s_[p_++];
                double r = product();
                v = o == '+' ? v + r : v - r;
            } else {
                return v;
            }
        }
    }
    // Also from left to right, so 12/2*3 is 18. The right side is read by unary(), which allows
    // 2*-3.
    double product() {
        double v = unary();
        for (;;) {
            skip();
            if (p_ < s_.size() && (s_[p_] == '*' || s_[p_] == '/')) {
                char o = s_[p_++];
                double r = unary();
                // Stopped here because floating-point division would give infinity or NaN and
                // carry it on into sizes and positions.
                if (o == '/' && r == 0)
                    throw SourceError("division by zero in '" + s_ + "'");
                v = o == '*' ? v * r : v / r;
            } else {
                return v;
            }
        }
    }
    double unary() {
        skip();
        if (p_ < s_.size() && s_[p_] == '-') {
            ++p_;
            return -unary();
        }
        return atom();
    }
    double atom() {
        skip();
        if (p_ >= s_.size())
            fail();
        char c = s_[p_];
        if (c == '(') {
            ++p_;
            double v = sum();
            skip();
            if (p_ >= s_.size() || s_[p_] != ')')
                fail();
            ++p_;
            return v;
        }
        // The looked-up value must be a plain number in full: "40" passes, while "40px" or a value
        // that is itself an expression does not. The message names both the variable and its
        // value.
        if (c == '$') {
            ++p_;
            std::string name = ident();
            std::string value = look_(name);
            char* end = nullptr;
            double v = std::strtod(value.c_str(), &end);
            if (value.empty() || *end != '\0') {
                throw SourceError("$" + name + " is '" + value + "', not a number");
            }
            return v;
        }
        // A name without '$' can only be a function with two arguments, each a full sum: with W at
        // 100, max(0, $W-10) gives 90. The name is checked after the arguments, so a mistake
        // inside the brackets is reported first.
        if (std::isalpha(static_cast<unsigned char>(c))) {
            std::string fn = ident();
            skip();
            if (p_ >= s_.size() || s_[p_] != '(')
                fail();
            ++p_;
            double a = sum();
            skip();
            if (p_ >= s_.size() || s_[p_] != ',')
                fail();
            ++p_;
            double b = sum();
            skip();
            if (p_ >= s_.size() || s_[p_] != ')')
                fail();
            ++p_;
            if (fn == "min")
                return std::min(a, b);
            if (fn == "max")
                return std::max(a, b);
            throw SourceError("unknown function '" + fn + "'");
        }
        // strtod finds the end of the number itself, and an unmoved end pointer means there was
        // none. The pointer is then turned back into an index for the next step.
        char* end = nullptr;
        double v = std::strtod(s_.c_str() + p_, &end);
        if (end == s_.c_str() + p_)
            fail();
        p_ = end - s_.c_str();
        return v;
    }
    std::string ident() {
        std::string n;
        while (p_ < s_.size() &&
               (std::isalnum(static_cast<unsigned char>(s_[p_])) || s_[p_] == '_')) {
            n += s_[p_++];
        }
        if (n.empty())
            fail();
        return n;
    }

    const std::string& s_;
    const std::function<std::string(const std::string&)>& look_;
    size_t p_ = 0;
};

// Results go back into words, so whole values are written without a decimal point: 120/2 gives
// "60", fit for a name or a size. Others get six significant digits: 10/4 gives "2.5" and 10/3
// gives "3.33333". The tolerance hides small rounding errors near a whole number.
std::string formatNumber(double v) {
    char buf[64];
    if (std::fabs(v - std::round(v)) < 1e-9) {
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(std::llround(v)));
    } else {
        std::snprintf(buf, sizeof buf, "%.6g", v);
    }
    return buf;
}

// Accepts '#' with 3, 6 or 8 hex digits, the last two of 8 being alpha; the shorter forms are
// opaque. The digits are checked first so that std::stoul can't throw. On false, out is left as it
// was.
bool parseHexColour(const std::string& s, Rgba& out) {
    if (s.size() < 2 || s[0] != '#')
        return false;
    std::string h = s.substr(1);
    for (char c : h) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    auto byte = [&](size_t at, size_t len) {
        unsigned v = std::stoul(h.substr(at, len), nullptr, 16);
        // A single digit stands for itself doubled, as 17 is 0x11: in #f80 the 8 becomes 136, the
        // same as 88 in #ff8800.
        return len == 1 ? (v * 17) / 255.0f : v / 255.0f;
    };
    if (h.size() == 3) {
        out = {byte(0, 1), byte(1, 1), byte(2, 1), 1};
    } else if (h.size() == 6) {
        out = {byte(0, 2), byte(2, 2), byte(4, 2), 1};
    } else if (h.size() == 8) {
        out = {byte(0, 2), byte(2, 2), byte(4, 2), byte(6, 2)};
    } else {
        return false;
    }
    return true;
}

}  // namespace

// --- loading ---

bool ArtSource::loadDirectory(const std::string& dir, std::string& error) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() == ".art")
            files.push_back(entry.path());
    }
    // A directory that can't be opened gives an empty loop and a set error code, so this has to be
    // tested before the list is called empty.
    if (ec) {
        error = "cannot read the art directory " + dir + ": " + ec.message();
        return false;
    }
    if (files.empty()) {
        error = "no .art source in " + dir;
        return false;
    }
    // Directory order is unspecified. Sorting fixes the order of the pictures and decides which
    // definition wins when two files define the same name, as the later one replaces the earlier.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        // Tests the file stream and not ss: copying an empty file sets the fail bit on ss, and an
        // empty source is allowed.
        if (!in) {
            error = "cannot read " + f.string();
            return false;
        }
        if (!loadText(ss.str(), f.filename().string(), error))
            return false;
    }
    return true;
}

// Works in two passes, tree first and tables second. A failure in the first leaves the tables
// untouched; one in the second leaves behind what earlier statements of the file have stored.
// Repeated calls add to the same tables.
bool ArtSource::loadText(const std::string& text, const std::string& fileName, std::string& error) {
    // First the lines into a statement tree.
    std::vector<Statement> top;
    // The open blocks, outermost first, as pointers into the tree. They stay valid because new
    // statements go into the body of the innermost block only, so no vector that holds an open
    // block grows until that block is closed.
    std::vector<Statement*> stack;
    std::string atlas;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto where = [&](int n) { return fileName + ":" + std::to_string(n) + ": "; };
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<Token> toks;
        std::string err;
        if (!tokenize(line, toks, err)) {
            error = where(lineNo) + err;
            return false;
        }
        if (toks.empty())
            continue;
        // Inside a table, lines are data and not commands, so a row may begin with a quoted cell
        // or with a word such as "text". A first cell of "end" closes the table.
        if (!stack.empty() && stack.back()->op == "table" && toks[0].text != "end") {
            stack.back()->rows.push_back(toks);
            continue;
        }
        Statement st;
        st.op = toks[0].text;
        st.args.assign(toks.begin() + 1, toks.end());
        st.file = fileName;
        st.line = lineNo;
        st.atlas = atlas;
        if (!toks[0].key.empty() || toks[0].quoted) {
            error = where(lineNo) + "a statement must start with a command word";
            return false;
        }
        if (st.op == "end") {
            if (stack.empty()) {
                error = where(lineNo) + "'end' without an open block";
                return false;
            }
            stack.pop_back();
            continue;
        }
        // These set a state for the lines that follow and leave no statement behind. Each later
        // statement copies the current atlas name; 'plain' sets it back to empty. The state is
        // local, so it does not carry over into the next file.
        if (stack.empty() && (st.op == "atlas" || st.op == "plain")) {
            if (st.op == "atlas" && (st.args.size() != 1 || !st.args[0].key.empty())) {
                error = where(lineNo) + "'atlas' takes one name";
                return false;
            }
            atlas = st.op == "atlas" ? st.args[0].text : "";
            continue;
        }
        // The statement is stored before its address is taken, as the stack has to point at the
        // copy in the tree and not at the local one.
        std::vector<Statement>& into = stack.empty() ? top : stack.back()->body;
        into.push_back(st);
        if (opensBlock(st.op, st.args))
            stack.push_back(&into.back());
    }
    if (!stack.empty()) {
        error = where(stack.back()->line) + "'" + stack.back()->op + "' block has no 'end'";
        return false;
    }

    // Then the top-level statements into their tables.
    for (auto& st : top) {
        auto at = [&]() { return where(st.line); };
        if (st.op == "const") {
            if (st.args.size() != 2) {
                error = at() + "'const' takes a name and a value";
                return false;
            }
            // Stored as written. A value that names another constant is resolved when it is used,
            // so the order of constants doesn't matter.
            consts_[st.args[0].text] = st.args[1].text;
        } else if (st.op == "text") {
            if (st.args.empty() || !st.args[0].key.empty()) {
                error = at() + "'text' needs a key";
                return false;
            }
            // A repeated key adds to the entry already there and replaces just the languages it
            // names. The check below looks at the merged entry, so the first statement for a key
            // must bring all four.
            auto& entry = texts_[st.args[0].text];
            for (size_t i = 1; i < st.args.size(); ++i)
                entry[st.args[i].key] = st.args[i].text;
            for (const char* lang : kLanguages) {
                if (!entry.count(lang)) {
                    error = at() + "text " + st.args[0].text + " has no " + lang + "= version";
                    return false;
                }
            }
        } else if (st.op == "table") {
            if (st.args.size() < 2) {
                error = at() + "'table' needs a name and at least one column";
                return false;
            }
            std::vector<Row> rows;
            for (size_t r = 0; r < st.rows.size(); ++r) {
                const auto& cells = st.rows[r];
                // The first argument is the table's name and the rest are columns. 'table T a b'
                // has three arguments, so its rows need two cells, and the row '1 2' becomes a=1,
                // b=2. A table without rows is accepted.
                if (cells.size() != st.args.size() - 1) {
                    error = at() + "table " + st.args[0].text + " row " + std::to_string(r + 1) +
                            " has " + std::to_string(cells.size()) + " cells, expected " +
                            std::to_string(st.args.size() - 1);
                    return false;
                }
                Row row;
                for (size_t c = 0; c < cells.size(); ++c) {
                    row[st.args[c + 1].text] = cells[c].text;
                }
                rows.push_back(row);
            }
            tables_[st.args[0].text] = rows;
        } else if (st.op == "template") {
            if (st.args.empty()) {
                error = at() + "'template' needs a name";
                return false;
            }
            // A bare word is a required parameter and key=value is one with a default. Required
            // ones also go into params, because use() checks argument names against that list.
            Template t;
            for (size_t i = 1; i < st.args.size(); ++i) {
                if (st.args[i].key.empty()) {
                    t.required.push_back(st.args[i].text);
                    t.params.push_back({st.args[i].text, ""});
                } else {
                    t.params.push_back({st.args[i].key, st.args[i].text});
                }
            }
            t.body = st.body;
            templates_[st.args[0].text] = t;
        } else if (st.op == "picture" || st.op == "for") {
            // Kept unexpanded, since the names inside may be defined in a file that is loaded
            // later.
            pictures_.push_back(st);
        } else {
            error = at() + "unknown statement '" + st.op + "' at top level";
            return false;
        }
    }
    return true;
}

// Returns a copy, and an empty list for an unknown name; a 'for' over an unknown table is an error
// instead.
std::vector<ArtSource::Row> ArtSource::table(const std::string& name) const {
    auto it = tables_.find(name);
    return it == tables_.end() ? std::vector<Row>{} : it->second;
}

// Adds or replaces a whole table. The rows are taken as given, without the cell count check that
// loadText() makes.
void ArtSource::setTable(const std::string& name, std::vector<Row> rows) {
    tables_[name] = std::move(rows);
}

// Leaves out untouched when the key or the language is missing.
bool ArtSource::lookupText(const std::string& key, const std::string& lang,
                           std::string& out) const {
    auto it = texts_.find(key);
    if (it == texts_.end())
        return false;
    auto jt = it->second.find(lang);
    if (jt == it->second.end())
        return false;
    out = jt->second;
    return true;
}

// --- expansion ---

class ArtSource::Expander {
public:
    using Scope = std::vector<std::map<std::string, std::string>>;

    Expander(const ArtSource& src) : src_(src) {}

    // Searches from the innermost scope outwards and then the constants, so a template argument or
    // a table cell hides a constant of the same name.
    std::string lookup(const Scope& scope, const std::string& name) const {
        for (auto it = scope.rbegin(); it != scope.rend(); ++it) {
            auto f = it->find(name);
            if (f != it->end())
                return f->second;
        }
        auto c = src_.consts_.find(name);
        if (c != src_.consts_.end())
            return c->second;
        throw SourceError("unknown name $" + name);
    }

    // $name and {name:0N} inside a word; (expr) as a whole word.
    std::string subst(const Scope& scope, const std::string& word) const {
        auto look = [&](const std::string& n) { return lookup(scope, n); };
        // A named std::function, because ExprParser keeps a reference to it until parse() is done.
        std::function<std::string(const std::string&)> lookFn = look;
        // Only the two ends are tested. (1+2)*(3+4) passes as well, and the parser takes the whole
        // word and gives 21.
        if (word.size() >= 2 && word.front() == '(' && word.back() == ')') {
            ExprParser p(word, lookFn);
            return formatNumber(p.parse());
        }
        std::string out;
        for (size_t i = 0; i < word.size();) {
            char c = word[i];
            if (c == '$' && i + 1 < word.size()) {
                size_t j = i + 1;
                while (j < word.size() &&
                       (std::isalnum(static_cast<unsigned char>(word[j])) || word[j] == '_')) {
                    ++j;
                }
                // A '$' without a name after it is kept as an ordinary character.
                if (j == i + 1) {
                    out += c;
                    ++i;
                    continue;
                }
                // A value may itself name a constant (a table cell of "$SKIN_T").
                std::string value = lookup(scope, word.substr(i + 1, j - i - 1));
                // The value is expanded in turn, up to eight levels deep. Two constants that name
                // each other would otherwise recurse until the stack ran out. A throw leaves the
                // count raised, but it also ends the run, and expand() makes a new Expander each
                // time.
                if (value.find('$') != std::string::npos) {
                    if (++substDepth_ > 8)
                        throw SourceError("names refer to each other: " + word);
                    value = subst(scope, value);
                    --substDepth_;
                }
                out += value;
                i = j;
            } else if (c == '{') {
                // Braces mark where a name ends, so {n}b works where $nb would look for another
                // name. With a width, {n:03} turns 7 into "007". Unlike with $name, a '$' in the
                // value is not expanded further.
                size_t close = word.find('}', i);
                if (close == std::string::npos)
                    throw SourceError("unclosed '{' in " + word);
                std::string inner = word.substr(i + 1, close - i - 1);
                std::string name = inner, fmt;
                size_t colon = inner.find(':');
                if (colon != std::string::npos) {
                    name = inner.substr(0, colon);
                    fmt = inner.substr(colon + 1);
                }
                std::string value = lookup(scope, name);
                if (!fmt.empty()) {
                    int widthDigits = std::atoi(fmt.c_str());
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%0*lld", widthDigits,
                                  std::atoll(value.c_str()));
                    value = buf;
                }
                out += value;
                i = close + 1;
            } else {
                out += c;
                ++i;
            }
        }
        return out;
    }

    // The whole word has to be a number after substitution: "12px" and an empty word are refused,
    // not read as 12 or 0.
    double number(const Scope& scope, const Token& tok) const {
        std::string s = subst(scope, tok.text);
        char* end = nullptr;
        double v = std::strtod(s.c_str(), &end);
        if (s.empty() || *end != '\0')
            throw SourceError("'" + tok.text + "' is not a number");
        return v;
    }

    // "none" gives an unset paint. "#fff..#000" is cut at the dots into a top and a bottom colour;
    // a single colour fills both ends and leaves gradient off, so later code can read either.
    Paint paint(const Scope& scope, const std::string& word) const {
        std::string s = subst(scope, word);
        Paint p;
        if (s == "none")
            return p;
        size_t dots = s.find("..");
        Rgba a, b;
        if (dots != std::string::npos) {
            if (!parseHexColour(subst(scope, s.substr(0, dots)), a) ||
                !parseHexColour(subst(scope, s.substr(dots + 2)), b)) {
                throw SourceError("bad gradient '" + s + "'");
            }
            p.gradient = true;
        } else {
            if (!parseHexColour(s, a))
                throw SourceError("bad colour '" + s + "'");
            b = a;
        }
        p.none = false;
        p.top = a;
        p.bottom = b;
        return p;
    }

    // Walks the top-level picture and for statements.
    void top(const std::vector<Statement>& sts, Scope& scope, std::vector<Picture>& out) const {
        for (const auto& st : sts) {
            if (st.op == "picture") {
                picture(st, scope, out);
            } else if (st.op == "for") {
                // The body goes back through top(), so top-level loops may nest and the inner ones
                // see the names of the outer ones.
                loop(st, scope, [&](Scope& s) { top(st.body, s, out); });
            } else {
                throw SourceError(st.file + ":" + std::to_string(st.line) + ": '" + st.op +
                                  "' cannot stand inside a top-level 'for'");
            }
        }
    }

    // Calls each once per number or matching row, with that value or row pushed as a new scope and
    // popped afterwards. It is used for pictures at the top level and for drawing commands inside
    // a body.
    template <typename F>
    void loop(const Statement& st, Scope& scope, F&& each) const {
        auto at = st.file + ":" + std::to_string(st.line) + ": ";
        if (st.args.size() == 3) {  // for VAR FIRST LAST
            // Both ends count: 'for i 1 3' runs with i as 1, 2 and 3, and 'for i 3 1' not at all.
            // The bounds may be expressions, and fractions are cut off.
            int first = static_cast<int>(number(scope, st.args[1]));
            int last = static_cast<int>(number(scope, st.args[2]));
            for (int i = first; i <= last; ++i) {
                scope.push_back({{st.args[0].text, std::to_string(i)}});
                each(scope);
                scope.pop_back();
            }
            return;
        }
        if (st.args.empty())
            throw SourceError(at + "'for' needs a table or a range");
        std::string name = subst(scope, st.args[0].text);
        auto it = src_.tables_.find(name);
        if (it == src_.tables_.end())
            throw SourceError(at + "unknown table '" + name + "'");
        // Filters compare text, so 1 does not match a cell "01", and all of them have to hold. A
        // column the row doesn't have fails the match instead of raising an error.
        for (const auto& row : it->second) {
            bool match = true;
            for (size_t i = 1; i < st.args.size(); ++i) {  // for TABLE col=value
                auto f = row.find(st.args[i].key);
                if (f == row.end() || f->second != subst(scope, st.args[i].text))
                    match = false;
            }
            if (!match)
                continue;
            // The row itself becomes the scope, so the body reads a column "id" as $id.
            scope.push_back(row);
            each(scope);
            scope.pop_back();
        }
    }

    // Appends one picture, or one for each language when it is marked localised. Size and options
    // are worked out once; the body is expanded anew for each language because texts, fonts and
    // $lang differ.
    void picture(const Statement& st, Scope& scope, std::vector<Picture>& out) const {
        std::string where = st.file + ":" + std::to_string(st.line);
        // The unexpanded name serves in the error message until the real one is known.
        std::string name = st.args.empty() ? "" : st.args[0].text;
        try {
            if (st.args.size() < 2)
                throw SourceError("'picture' needs a name and a size WxH");
            name = subst(scope, st.args[0].text);
            std::string size = subst(scope, st.args[1].text);
            int w = 0, h = 0;
            if (std::sscanf(size.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 4096 ||
                h > 4096) {
                throw SourceError("bad size '" + size + "' (WxH, at most 4096)");
            }
            bool localised = false, trim = true;
            std::string atlas = st.atlas;
            size_t i = 2;
            for (; i < st.args.size(); ++i) {
                const Token& t = st.args[i];
                if (t.key == "atlas") {
                    atlas = subst(scope, t.text);
                } else if (t.key.empty() && t.text == "localised") {
                    localised = true;
                } else if (t.key.empty() && t.text == "notrim") {
                    trim = false;
                } else if (t.key.empty() && t.text == "=") {
                    ++i;
                    break;
                } else {
                    throw SourceError("unknown picture option '" + t.text + "'");
                }
            }
            // The one-line form is a body of one 'use'.
            std::vector<Statement> oneLine;
            const std::vector<Statement>* body = &st.body;
            // When the loop stopped at "=", i is just past it. In 'btn 10x10 notrim = card a=1'
            // the "=" is argument 3 and i is 4, so 'card a=1' becomes the arguments of a 'use'
            // that stands for the whole body.
            if (i <= st.args.size() && i > 2 && st.args[i - 1].text == "=") {
                if (i >= st.args.size())
                    throw SourceError("'=' must be followed by a template");
                Statement use = st;
                use.op = "use";
                use.args.assign(st.args.begin() + i, st.args.end());
                use.body.clear();
                oneLine.push_back(use);
                body = &oneLine;
            }
            // A picture without language versions is expanded once as "ja", which gives its texts
            // a default font and $lang a value.
            const char* const noLang[] = {"ja"};
            std::vector<std::string> langs;
            if (localised) {
                langs.assign(std::begin(kLanguages), std::end(kLanguages));
            } else {
                langs.assign(std::begin(noLang), std::end(noLang));
            }
            for (const auto& lang : langs) {
                Picture p;
                p.baseName = name;
                // The Japanese version keeps the bare name and the others get a folder: "btn",
                // "zh/btn", "sh/btn", "en/btn".
                p.lang = lang == "ja" ? "" : lang;
                p.name = p.lang.empty() ? name : p.lang + "/" + name;
                p.atlas = atlas;
                p.localised = localised;
                p.width = w;
                p.height = h;
                p.trim = trim;
                p.source = where;
                scope.push_back({{"W", std::to_string(w)},
                                 {"H", std::to_string(h)},
                                 {"lang", lang},
                                 {"name", name}});
                Context ctx{localised, lang, 0};
                body_(*body, scope, ctx, p.ops);
                scope.pop_back();
                out.push_back(std::move(p));
            }
            // The new pictures are the last four in out. With ten in all they start at 6, so zh is
            // 7 and sh is 8. This has to wait until all four are in, as a push could move the
            // elements.
            if (localised)
                shareChineseWording(out[out.size() - langs.size() + 1],
                                    out[out.size() - langs.size() + 2]);
        } catch (const SourceError& e) {
            // Puts the file, line and name of the picture in front, since an error inside a
            // template gives just the template's own line.
            throw SourceError(where + ": picture " + name + ": " + e.what());
        }
    }

    // Goes down into groups too, as their texts are held in children and not in the outer list.
    static void fontsTo(std::vector<Op>& ops, const std::string& from, const std::string& to) {
        for (auto& op : ops) {
            if (op.font == from)
                op.font = to;
            fontsTo(op.children, from, to);
        }
    }

    // Both Chinese scripts are shown in the one Traditional font in the game's own labels; a
    // picture whose words are written alike in both gets that font in both, so that the two
    // come out the same and share one frame.
    static void shareChineseWording(const Picture& zh, Picture& sh) {
        if (zh.lang != "zh" || sh.lang != "sh")
            return;
        // Works on copies, so sh keeps its own font when the wordings differ. The names are
        // blanked because "zh/btn" and "sh/btn" would make the descriptions differ every time;
        // describe() does not write the language.
        Picture a = zh, b = sh;
        fontsTo(b.ops, "sh", "zh");
        a.name = b.name = "";
        if (describe(a) == describe(b))
            sh.ops = std::move(b.ops);
    }

    // State for one language version, passed by reference through all nested bodies. depth counts
    // the templates that are open at the moment.
    struct Context {
        bool localised;
        std::string lang;
        int depth;
    };

    // Runs the statements in order and adds their operations to ops. It calls itself through
    // groups, loops and templates, and an error passes all those levels on its way out: the
    // innermost one adds the line, and the "line " in front tells the outer ones to leave it
    // alone.
    void body_(const std::vector<Statement>& sts, Scope& scope, Context& ctx,
               std::vector<Op>& ops) const {
        for (const auto& st : sts) {
            try {
                command(st, scope, ctx, ops);
            } catch (const SourceError& e) {
                std::string msg = e.what();
                if (msg.rfind("line ", 0) == 0)
                    throw;  // already placed
                throw SourceError("line " + std::to_string(st.line) + " (" + st.file + "): " + msg);
            }
        }
    }

    // Sorts the arguments into positional and named ones, then fills one Op that is appended at
    // the end. 'for', 'use' and an emoji of "none" return early, as they add their own operations
    // or none. When an option is given twice, the last one counts.
    void command(const Statement& st, Scope& scope, Context& ctx, std::vector<Op>& ops) const {
        std::vector<const Token*> pos;
        std::map<std::string, const Token*> named;
        for (const auto& a : st.args) {
            if (a.key.empty()) {
                pos.push_back(&a);
            } else {
                named[a.key] = &a;
            }
        }
        // An option the command doesn't know is an error, so a misspelt one can't be dropped
        // unnoticed and leave the default in place.
        auto allow = [&](std::initializer_list<const char*> keys) {
            for (const auto& [k, v] : named) {
                bool ok = false;
                for (const char* a : keys)
                    ok = ok || k == a;
                if (!ok)
                    throw SourceError("'" + st.op + "' has no option '" + k + "'");
            }
        };
        auto need = [&](size_t n) {
            if (pos.size() != n) {
                throw SourceError("'" + st.op + "' takes " + std::to_string(n) + " numbers, got " +
                                  std::to_string(pos.size()));
            }
        };
        auto num = [&](const Token* t) { return number(scope, *t); };
        auto opt = [&](const char* k, double d) {
            auto f = named.find(k);
            return f == named.end() ? d : number(scope, *f->second);
        };
        auto optPaint = [&](const char* k) {
            auto f = named.find(k);
            return f == named.end() ? Paint{} : paint(scope, f->second->text);
        };
        // The stroke has to be read before the width, whose default depends on it: 2 with a stroke
        // and 0 without.
        auto shapePaints = [&](Op& op) {
            op.fill = optPaint("fill");
            op.stroke = optPaint("stroke");
            op.width = opt("width", op.stroke.none ? 0 : 2);
        };

        Op op;
        const std::string& c = st.op;
        if (c == "rect") {
            allow({"fill", "stroke", "width", "r"});
            need(4);
            op.kind = Op::Rect;
            for (auto* t : pos)
                op.v.push_back(num(t));
            // The corner value follows the four positional numbers as v[4], and is stored even
            // when it is 0.
            op.v.push_back(opt("r", 0));
            shapePaints(op);
        } else if (c == "circle") {
            allow({"fill", "stroke", "width"});
            need(3);
            op.kind = Op::Circle;
            for (auto* t : pos)
                op.v.push_back(num(t));
            shapePaints(op);
        } else if (c == "ellipse") {
            allow({"fill", "stroke", "width"});
            need(4);
            op.kind = Op::Ellipse;
            for (auto* t : pos)
                op.v.push_back(num(t));
            shapePaints(op);
        } else if (c == "poly" || c == "line") {
            if (c == "poly") {
                allow({"fill", "stroke", "width"});
            } else {
                allow({"color", "width"});
            }
            // The numbers are pairs, so a polygon needs at least six and a line four, and an odd
            // count is refused.
            size_t minPts = c == "poly" ? 3 : 2;
            if (pos.size() % 2 != 0 || pos.size() < minPts * 2) {
                throw SourceError("'" + c + "' takes at least " + std::to_string(minPts) +
                                  " x y pairs");
            }
            op.kind = c == "poly" ? Op::Poly : Op::Line;
            for (auto* t : pos)
                op.v.push_back(num(t));
            if (c == "poly") {
                shapePaints(op);
            } else {
                op.stroke = optPaint("color");
                if (op.stroke.none)
                    throw SourceError("'line' needs color=");
                op.width = opt("width", 2);
            }
        } else if (c == "arc") {
            allow({"color", "width"});
            need(5);
            op.kind = Op::Arc;
            for (auto* t : pos)
                op.v.push_back(num(t));
            op.stroke = optPaint("color");
            if (op.stroke.none)
                throw SourceError("'arc' needs color=");
            op.width = opt("width", 2);
        } else if (c == "text") {
            allow(
                {"size", "color", "align", "maxw", "lineh", "outline", "owidth", "font", "weight"});
            if (pos.size() != 3)
                throw SourceError("'text' takes x, y and a text");
            op.kind = Op::Text;
            op.v = {num(pos[0]), num(pos[1])};
            const Token& t = *pos[2];
            // An unquoted @key is looked up in the texts of the current language, and the key may
            // contain names, as in @$id. A quoted text is taken literally, '@' and '$' included. A
            // picture that isn't localised may not use keys, since it is made once and would show
            // the Japanese wording everywhere.
            if (!t.quoted && !t.text.empty() && t.text[0] == '@') {
                std::string key = subst(scope, t.text.substr(1));
                if (!ctx.localised) {
                    throw SourceError("uses text @" + key +
                                      " but the picture is not marked localised");
                }
                if (!src_.lookupText(key, ctx.lang, op.text)) {
                    throw SourceError("no " + ctx.lang + " text for @" + key);
                }
            } else {
                op.text = t.quoted ? t.text : subst(scope, t.text);
            }
            op.size = opt("size", 32);
            if (op.size < 4 || op.size > 400)
                throw SourceError("text size out of range");
            op.fill = named.count("color") ? optPaint("color") : paint(scope, "#000000");
            std::string align = named.count("align") ? subst(scope, named["align"]->text) : "";
            // Center is both the default and the result for an unknown word, so the check below
            // has to refuse what is neither empty nor one of the three.
            op.align = align == "left" ? -1 : align == "right" ? 1 : 0;
            if (!align.empty() && align != "left" && align != "right" && align != "center") {
                throw SourceError("align must be left, center or right");
            }
            op.maxWidth = opt("maxw", 0);
            // Lines stand a quarter of the size apart beyond the size itself: the default size of
            // 32 gives 40.
            op.lineHeight = opt("lineh", op.size * 1.25);
            op.outline = optPaint("outline");
            op.outlineWidth = opt("owidth", op.outline.none ? 0 : 3);
            // The language doubles as the font name, so a text follows its language version unless
            // font= is given. fontsTo() relies on this to swap the Chinese fonts.
            op.font = named.count("font") ? subst(scope, named["font"]->text) : ctx.lang;
            if (op.font != "ja" && op.font != "zh" && op.font != "sh" && op.font != "en") {
                throw SourceError("font must be ja, zh, sh or en");
            }
            std::string weight =
                named.count("weight") ? subst(scope, named["weight"]->text) : "bold";
            if (weight != "bold" && weight != "regular") {
                throw SourceError("weight must be bold or regular");
            }
            op.bold = weight == "bold";
        } else if (c == "emoji") {
            allow({"tint"});
            if (pos.size() != 4)
                throw SourceError("'emoji' takes x, y, width and code points");
            op.kind = Op::Emoji;
            op.v = {num(pos[0]), num(pos[1])};
            op.size = num(pos[2]);
            std::string cps = subst(scope, pos[3]->text);
            if (cps == "none")
                return;  // templates pass "none" for an optional emoji
            op.text = codepoints(cps);
            op.tint = optPaint("tint");
        } else if (c == "group") {
            allow({"opacity", "shadow", "sdx", "sdy", "blur", "tint", "flip"});
            op.kind = Op::Group;
            op.opacity = opt("opacity", 1);
            op.shadow = optPaint("shadow");
            op.shadowDx = opt("sdx", 0);
            op.shadowDy = opt("sdy", 4);
            op.shadowBlur = opt("blur", 6);
            op.tint = optPaint("tint");
            op.flipX = opt("flip", 0) != 0;
            // A group collects its body in its own list, so its opacity, shadow and flip belong to
            // the group as a whole. 'for' and 'use' write straight into the surrounding list
            // instead.
            body_(st.body, scope, ctx, op.children);
        } else if (c == "for") {
            loop(st, scope, [&](Scope& s) { body_(st.body, s, ctx, ops); });
            return;
        } else if (c == "use") {
            use(st, scope, ctx, ops);
            return;
        } else {
            throw SourceError("unknown command '" + c + "'");
        }
        ops.push_back(std::move(op));
    }

    // Writes a template's body out in place. Its arguments are complete before their scope is
    // pushed, so none of them can refer to another parameter of the same template.
    void use(const Statement& st, Scope& scope, Context& ctx, std::vector<Op>& ops) const {
        if (st.args.empty() || !st.args[0].key.empty())
            throw SourceError("'use' needs a name");
        std::string name = subst(scope, st.args[0].text);
        auto it = src_.templates_.find(name);
        if (it == src_.templates_.end())
            throw SourceError("unknown template '" + name + "'");
        // A template that uses itself, directly or through others, would never end; the 33rd open
        // level stops it.
        if (++ctx.depth > 32)
            throw SourceError("templates nest too deep (" + name + ")");
        const Template& t = it->second;
        std::map<std::string, std::string> args;
        for (const auto& [k, d] : t.params) {
            // Defaults go in first so that the arguments below replace them. They are expanded in
            // the caller's scope. An empty default sets nothing, so the body then finds an outer
            // name or fails with an unknown one.
            if (!d.empty())
                args[k] = subst(scope, d);
        }
        for (size_t i = 1; i < st.args.size(); ++i) {
            const Token& a = st.args[i];
            if (a.key.empty())
                throw SourceError("template arguments are key=value");
            bool known = false;
            for (const auto& [k, d] : t.params)
                known = known || k == a.key;
            if (!known)
                throw SourceError("template " + name + " has no parameter '" + a.key + "'");
            // A quoted argument is stored as written; an unquoted one gets its value here, while
            // the caller's names are still the innermost.
            args[a.key] = a.quoted ? a.text : subst(scope, a.text);
        }
        for (const auto& r : t.required) {
            if (!args.count(r))
                throw SourceError("template " + name + " needs " + r + "=");
        }
        // Templates see their arguments and the picture's own names (W, H, lang, row cells).
        scope.push_back(args);
        body_(t.body, scope, ctx, ops);
        scope.pop_back();
        --ctx.depth;
    }

    // "1F363" or "1F1EF+1F1F5" to UTF-8.
    static std::string codepoints(const std::string& s) {
        std::string out;
        std::stringstream ss(s);
        std::string part;
        while (std::getline(ss, part, '+')) {
            char* end = nullptr;
            unsigned long cp = std::strtoul(part.c_str(), &end, 16);
            // Refuses an empty part as in "1F363++1F363", stray characters, zero and values past
            // the end of Unicode.
            if (part.empty() || *end != '\0' || cp == 0 || cp > 0x10FFFF) {
                throw SourceError("bad emoji code point '" + part + "'");
            }
            engine::appendUtf8(out, static_cast<char32_t>(cp));
        }
        return out;
    }

private:
    const ArtSource& src_;
    // Mutable because subst() is const and has to count its own nesting.
    mutable int substDepth_ = 0;
};

// Appends to pictures, and on failure leaves those made so far in the list. The check for repeated
// names covers the whole list, including what the caller passed in.
bool ArtSource::expand(std::vector<Picture>& pictures, std::string& error) const {
    Expander ex(*this);
    Expander::Scope scope;
    try {
        ex.top(pictures_, scope, pictures);
    } catch (const SourceError& e) {
        error = e.what();
        return false;
    }
    // The same frame name twice would silently hide one picture.
    std::map<std::string, std::string> seen;
    for (const auto& p : pictures) {
        // Frames and plain files are looked up separately, so each may hold the name once.
        auto [it, fresh] = seen.emplace((p.atlas.empty() ? "file " : "frame ") + p.name, p.source);
        // emplace() keeps the first entry, so it->second still tells where the name was made
        // before.
        if (!fresh) {
            error = p.source + ": picture " + p.name + " is also made at " + it->second;
            return false;
        }
    }
    return true;
}

// --- canonical description ---

namespace {

void put(std::ostringstream& o, const Rgba& c) {
    o << c.r << ',' << c.g << ',' << c.b << ',' << c.a;
}
// The bottom colour is written for gradients only, as for a plain paint it merely repeats the top
// one.
void put(std::ostringstream& o, const Paint& p) {
    if (p.none) {
        o << "none";
        return;
    }
    put(o, p.top);
    if (p.gradient) {
        o << "..";
        put(o, p.bottom);
    }
}
// The indent grows with the depth, so an operation inside a group reads differently from the same
// one after it. A new field of Op that affects the drawing has to be written here too, or two
// different pictures would compare as equal.
void put(std::ostringstream& o, const Op& op, int depth) {
    o << std::string(depth, ' ') << op.kind << " [";
    for (double v : op.v)
        o << v << ' ';
    o << "] f=";
    put(o, op.fill);
    o << " s=";
    put(o, op.stroke);
    o << " w=" << op.width;
    // These fields are written for texts and emoji alone. Font is among them, which is why
    // shareChineseWording() has to align the fonts before it compares.
    if (op.kind == Op::Text || op.kind == Op::Emoji) {
        o << " t=\"" << op.text << "\" size=" << op.size << " font=" << op.font
          << " bold=" << op.bold << " align=" << op.align << " maxw=" << op.maxWidth
          << " lh=" << op.lineHeight << " o=";
        put(o, op.outline);
        o << " ow=" << op.outlineWidth;
    }
    o << " tint=";
    put(o, op.tint);
    if (op.kind == Op::Group) {
        o << " op=" << op.opacity << " sh=";
        put(o, op.shadow);
        o << ' ' << op.shadowDx << ' ' << op.shadowDy << ' ' << op.shadowBlur
          << " flip=" << op.flipX << '\n';
        for (const auto& c : op.children)
            put(o, c, depth + 1);
    }
    o << '\n';
}

}  // namespace

// Gives equal text for pictures with the same name, atlas, size, trim and operations. Source line
// and language are left out, so they can't set two pictures apart.
std::string describe(const Picture& p) {
    std::ostringstream o;
    // The usual six digits would write 100.00012 and 100.0001 both as 100; nine keep them apart.
    o.precision(9);
    o << p.name << ' ' << p.atlas << ' ' << p.width << 'x' << p.height << " trim=" << p.trim
      << '\n';
    for (const auto& op : p.ops)
        put(o, op, 1);
    return o.str();
}

}  // namespace artgen
