// The English article corpus beside the checkout (shared/corpus/articles-en): finding the folder
// and reading its ground truth. Used by tests and benchmarks; gtest-free.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "OrvoCmnDll/foundation/OXJsonParser.h"
#include "OrvoPlatform/core/String.h"

// ORVO_CORPUS_DIR, else shared/corpus/articles-en in a folder above one of the starts; empty when
// there is none.
inline std::filesystem::path FindCorpusFolder(std::initializer_list<std::filesystem::path> starts) {
    if (const char* set = std::getenv("ORVO_CORPUS_DIR"))
        return set;
    for (std::filesystem::path start : starts)
        for (std::filesystem::path at = start; !at.empty(); at = at.parent_path()) {
            std::filesystem::path candidate = at / "shared" / "corpus" / "articles-en";
            if (std::filesystem::exists(candidate / "ground-truth.json"))
                return candidate;
            if (at == at.root_path())
                break;
        }
    return {};
}

struct CorpusArticle {
    std::string id;
    std::string slug;  // the address's last part, "-" read as a blank (UTF-8)
    std::string body;  // UTF-8
};

// The articles of the folder in name order, with bodies of at least minBody bytes.
inline std::vector<CorpusArticle> ReadCorpusArticles(const std::filesystem::path& folder, size_t minBody) {
    std::vector<CorpusArticle> out;
    std::ifstream file(folder / "ground-truth.json", std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    COXJsonParser truth;
    if (!truth.Parse(text.str().c_str()))
        return out;
    std::vector<std::string> ids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "html", error)) {
        std::string id = entry.path().filename().string();
        ids.push_back(id.substr(0, id.find('.')));
    }
    std::sort(ids.begin(), ids.end());
    for (const std::string& id : ids) {
        COXJsonParser entry = truth.GetChild(id.c_str());
        char* body = entry.GetString("articleBody");
        char* url = entry.GetString("url");
        // Through CString, so that the texts are checked UTF-8.
        std::string bodyText = body ? CString::FromUtf8(body).ToUtf8().GetString() : "";
        std::string address = url ? CString::FromUtf8(url).ToUtf8().GetString() : "";
        delete[] body;
        delete[] url;
        if (bodyText.size() < minBody)
            continue;
        while (!address.empty() && address.back() == '/')
            address.pop_back();
        std::string slug = address.substr(address.rfind('/') + 1);
        slug = slug.substr(0, slug.find('?'));
        std::replace(slug.begin(), slug.end(), '-', ' ');
        out.push_back(CorpusArticle{id, slug, std::move(bodyText)});
    }
    return out;
}
