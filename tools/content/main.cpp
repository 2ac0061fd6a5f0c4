// tarvel-content: builds the content folder the stand-in server serves (see
// ContentBuilder.h). --check only reports what is out of date.
#include <string>
#include <vector>

#include "tools/content/ContentBuilder.h"

int main(int argc, char** argv) {
    return Tarvel::Content::RunContentTool(std::vector<std::string>(argv + 1, argv + argc));
}
