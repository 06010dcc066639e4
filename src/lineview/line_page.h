// The line view's page: one HTML document that carries its styles, its
// script and the summary it starts from.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The page with the summary embedded. Everything in the summary reaches the
// page as data inside a script block and is drawn as text by the script.
std::string LinePageHtml(const nlohmann::ordered_json& summary);
// JSON that is safe inside an HTML script element: no "<", ">" or "&" (so
// no "</script>" and no comment), and only ASCII.
std::string LineJsonForHtml(const nlohmann::ordered_json& value);
