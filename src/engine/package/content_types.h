// [Content_Types].xml: the media type of every part.
#pragma once

#include <string>

#include "engine/xml/xml_part.h"

namespace inkveil::engine {

inline constexpr const char* kContentTypesPart = "[Content_Types].xml";

class ContentTypes {
  public:
    explicit ContentTypes(std::string bytes);

    // The type of a part (an Override, else the Default of its extension); empty when none.
    std::string TypeOf(const std::string& partName) const;
    void EnsureDefault(const std::string& extension, const std::string& type);
    void AddOverride(const std::string& partName, const std::string& type);
    void RemoveOverride(const std::string& partName);

    bool Changed() const { return xml_.Changed(); }
    std::string Serialize() const { return xml_.Serialize(); }

  private:
    XmlPart xml_;
};

}  // namespace inkveil::engine
