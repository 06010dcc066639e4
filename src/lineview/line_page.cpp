/*
 * Builds the page by filling the template's markers with the styles, the summary as JSON and the
 * script.
 */
#include "lineview/line_page.h"

#include <string_view>

#include "lineview/page_assets.h"

std::string LineJsonForHtml(const nlohmann::ordered_json& value) {
  // ASCII output is asked for, and invalid UTF-8 from a log is replaced instead of making dump
  // throw.
  std::string json = value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
  std::string out;
  out.reserve(json.size() + 64);
  for (char c : json) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out += c;
    }
  }
  return out;
}

std::string LinePageHtml(const nlohmann::ordered_json& summary) {
  // The template is split at its markers, so that nothing inserted is ever
  // searched for a marker again.
  std::string_view page = kLinePageHtml;
  std::string out;
  const std::pair<std::string_view, std::string> parts[] = {
      {"<!--STYLES-->", kLinePageStyles},
      {"<!--DATA-->", LineJsonForHtml(summary)},
      {"<!--SCRIPT-->", kLinePageScript},
  };
  for (const auto& [marker, content] : parts) {
    size_t at = page.find(marker);
    // Each search starts after the previous marker, so the list must follow the template's order;
    // a marker that is not found drops its content.
    if (at == std::string_view::npos) continue;
    out.append(page.substr(0, at));
    out += content;
    page.remove_prefix(at + marker.size());
  }
  out.append(page);
  return out;
}
