// The page of the line view, built into the program from src/lineview/page/.
#pragma once

// The page with the markers <!--STYLES-->, <!--DATA--> and <!--SCRIPT-->.
extern const char kLinePageHtml[];
extern const char kLinePageStyles[];
extern const char kLinePageScript[];
