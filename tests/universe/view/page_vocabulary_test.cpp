// The page keeps its own copies of the object types and of the bridge signals it acts on; they
// must match the core's, or the page silently draws a type as a planet or misses a signal.

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <QMetaMethod>

#include <gtest/gtest.h>

#include "universe/model/vocabulary.hpp"
#include "universe/view/bridge.hpp"

namespace {

std::string read_page_module(const std::string& name) {
    std::ifstream in(std::string(VANTOREL_SOURCE_ROOT) + "/renderer/js/" + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quoted words of the first bracketed list after `declaration` in a module's text.
std::set<std::string> quoted_list(const std::string& text, const std::string& declaration) {
    const std::size_t start = text.find(declaration);
    if (start == std::string::npos)
        return {};
    const std::size_t open = text.find('[', start);
    const std::size_t close = text.find(']', open);
    const std::string list = text.substr(open, close - open);
    std::set<std::string> words;
    const std::regex quoted("'([A-Za-z_]+)'");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted);
         it != std::sregex_iterator(); ++it) {
        words.insert((*it)[1]);
    }
    return words;
}

} // namespace

TEST(PageVocabulary, ObjectTypesMatchTheCore) {
    const std::set<std::string> page =
        quoted_list(read_page_module("payload.js"), "const KNOWN_TYPES");
    const std::set<std::string> core(vantorel::OBJECT_TYPES.begin(), vantorel::OBJECT_TYPES.end());
    EXPECT_EQ(page, core);
}

TEST(PageVocabulary, PageSignalsAreTheBridgeSignalsForThePage) {
    const std::set<std::string> page =
        quoted_list(read_page_module("bridge.js"), "export const PAGE_SIGNALS");
    // The window, not the page, listens to these.
    const std::set<std::string> window_side{"rendererMessage", "selectionChanged",
                                            "automaticQualityReported", "exportFrameArrived",
                                            "exportFrameFailed"};
    std::set<std::string> bridge;
    const QMetaObject& meta = vantorel::RendererBridge::staticMetaObject;
    for (int index = meta.methodOffset(); index < meta.methodCount(); ++index) {
        const QMetaMethod method = meta.method(index);
        const std::string name = method.name().toStdString();
        if (method.methodType() == QMetaMethod::Signal && !window_side.contains(name))
            bridge.insert(name);
    }
    EXPECT_FALSE(page.empty());
    EXPECT_EQ(page, bridge);
}
