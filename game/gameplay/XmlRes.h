#pragma once

#include <string>

namespace tinyxml2 {
class XMLElement;
}

// Base of the resources the game reads from XML files (the food data files). It finds the
// file through the asset search paths, parses it with entities decoded and every text kept
// exactly as written, and hands the "data" element under the document root to `readData`.
// Main thread; a subclass keeps whatever it builds from the element.
class XmlRes {
public:
    virtual ~XmlRes() = default;

    // Loading. A file that does not exist or does not parse changes nothing; the result is
    // true when `readData` ran. `lastError` says why the last load did not.
    bool init(const std::string& path) { return loadXML(path); }
    bool loadXML(const std::string& path);
    // The same for a document already in memory (tests and tools).
    bool loadXMLText(const std::string& text);
    const std::string& lastError() const { return lastError_; }

    // What a subclass builds from the "data" element.
    virtual void readData(tinyxml2::XMLElement* element);

    // Field reads: the text of the first child element `name`, or an empty text; that text
    // as a 64-bit decimal integer (leading blanks and a sign allowed, digits up to the first
    // other character), or 0.
    static std::string getXMLStringValue(tinyxml2::XMLElement* element, const char* name);
    static long long getXMLLongLongValue(tinyxml2::XMLElement* element, const char* name);
    // The integer rule on its own.
    static long long parseLongLong(const std::string& text);

private:
    std::string lastError_;
};
