#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/artgen/Picture.h"

namespace artgen {

// The text sources of the game's pictures (art/*.art) and their expansion into pictures.
//
// A source file is a list of line statements. Top level: `const NAME VALUE`, `text KEY
// ja="…" zh="…" sh="…"`, `table NAME COLUMNS…` rows `end`, `template NAME PARAMS…` body
// `end`, `atlas NAME` (or `plain`), `picture NAME WxH [localised] [notrim]` body `end` (or
// `picture … = TEMPLATE ARGS…` on one line), and `for TABLE` / `for VAR FIRST LAST` around
// pictures. Bodies hold drawing commands (rect, circle, ellipse, poly, line, arc, text,
// emoji, use, group, for). art/README.md describes the language for the artist.
class ArtSource {
public:
    // One word of a line: a bare word, a quoted text, or a key=value pair.
    struct Token {
        std::string key;  // set for key=value
        std::string text;
        bool quoted = false;
    };
    // A statement with its block body (or its table rows).
    struct Statement {
        std::string op;
        std::vector<Token> args;
        std::vector<Statement> body;
        std::vector<std::vector<Token>> rows;
        std::string atlas;  // the atlas section the statement stands in
        std::string file;
        int line = 0;
    };
    using Row = std::map<std::string, std::string>;

    // Parses every *.art file of a directory, in name order. False with a message naming
    // the file and line on a syntax error.
    bool loadDirectory(const std::string& dir, std::string& error);
    // Parses one source text (tests use it directly).
    bool loadText(const std::string& text, const std::string& fileName, std::string& error);

    // Rows of a table (empty when the table does not exist).
    std::vector<Row> table(const std::string& name) const;
    // Adds or replaces a table (the catalogue of foods is built this way).
    void setTable(const std::string& name, std::vector<Row> rows);

    // Expands every picture statement into pictures, one per language for localised ones.
    // False with a message naming the picture and its source line when anything is wrong.
    bool expand(std::vector<Picture>& pictures, std::string& error) const;

    // The localised text of a key in one language ("ja", "zh", "sh", "en"); false when missing.
    bool lookupText(const std::string& key, const std::string& lang, std::string& out) const;

private:
    struct Template {
        std::vector<std::pair<std::string, std::string>> params;  // name, default
        std::vector<std::string> required;
        std::vector<Statement> body;
    };
    class Expander;

    std::vector<Statement> pictures_;  // picture and for statements, in order
    std::map<std::string, std::string> consts_;
    std::map<std::string, std::map<std::string, std::string>> texts_;  // key -> lang -> text
    std::map<std::string, std::vector<Row>> tables_;
    std::map<std::string, Template> templates_;
};

}  // namespace artgen
