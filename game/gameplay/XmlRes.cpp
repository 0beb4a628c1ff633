/*
 * Turns an XML file or an in-memory text into one call of the virtual readData. loadXML reads the
 * file and passes its text to loadXMLText, which parses it, finds the root and runs the hook; a
 * failure at either level leaves its reason in lastError_. The static readers are meant for use
 * inside readData, and the integer reader builds on the string reader, so a missing field passes
 * through as empty text and becomes 0.
 */
#include "game/gameplay/XmlRes.h"

#include <tinyxml2.h>

#include <climits>

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

bool XmlRes::loadXML(const std::string& path) {
    auto& files = engine::FileUtils::getInstance();
    if (!files.isFileExist(path)) {
        lastError_ = "file not found: " + path;
        return false;
    }
    const std::string text = files.getStringFromFile(path);
    if (!loadXMLText(text)) {
        // loadXMLText has just stored the bare reason, so the path is put in front of it here.
        lastError_ = path + ": " + lastError_;
        engine::log("xml %s", lastError_.c_str());
        return false;
    }
    return true;
}

bool XmlRes::loadXMLText(const std::string& text) {
    // The document lives only for this call and owns its nodes, so readData must copy what it
    // needs; an element pointer kept longer would dangle.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        lastError_ = std::string("not well-formed (") + document.ErrorStr() + ")";
        return false;
    }
    tinyxml2::XMLElement* data = document.FirstChildElement("data");
    if (data == nullptr) {
        lastError_ = "no root element \"data\"";
        return false;
    }
    lastError_.clear();
    readData(data);
    return true;
}

void XmlRes::readData(tinyxml2::XMLElement*) {}

std::string XmlRes::getXMLStringValue(tinyxml2::XMLElement* element, const char* name) {
    if (element == nullptr) {
        return {};
    }
    const tinyxml2::XMLElement* child = element->FirstChildElement(name);
    if (child == nullptr) {
        return {};
    }
    // GetText is the first text node only; a value is the whole text, so join every text
    // (and CDATA) node directly under the element.
    std::string value;
    for (const tinyxml2::XMLNode* node = child->FirstChild(); node != nullptr;
         node = node->NextSibling()) {
        if (const tinyxml2::XMLText* piece = node->ToText()) {
            value += piece->Value();
        }
    }
    return value;
}

long long XmlRes::getXMLLongLongValue(tinyxml2::XMLElement* element, const char* name) {
    return parseLongLong(getXMLStringValue(element, name));
}

long long XmlRes::parseLongLong(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                               text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate as a negative number so LLONG_MIN fits; saturate on overflow like strtoll.
    long long value = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Division truncates toward zero, so this bound is the smallest value that can still take
        // the digit. At -922337203685477580 the digit 8 fits and gives exactly LLONG_MIN, while 9
        // makes the bound -922337203685477579 and counts as overflow.
        if (value < (LLONG_MIN + digit) / 10) {
            overflow = true;
            continue;
        }
        value = value * 10 - digit;
    }
    if (overflow) {
        return negative ? LLONG_MIN : LLONG_MAX;
    }
    // Negating LLONG_MIN would overflow, so an unsigned-looking "9223372036854775808" saturates to
    // LLONG_MAX instead.
    if (!negative) {
        return value == LLONG_MIN ? LLONG_MAX : -value;
    }
    return value;
}
