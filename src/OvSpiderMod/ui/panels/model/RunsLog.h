// The runs' log of the process: one list of rows of a kind, shown by every log panel of that kind
// that shares it.
#pragma once

#include <memory>
#include <vector>

namespace SpiderLogList {

template <class Row>
const std::shared_ptr<std::vector<Row>>& RunsLog() {
    static const std::shared_ptr<std::vector<Row>> runs = std::make_shared<std::vector<Row>>();
    return runs;
}

// The model's own rows join the runs' log, which it shows from then on.
template <class Row>
void ShareRunsLog(std::shared_ptr<std::vector<Row>>& rows) {
    const std::shared_ptr<std::vector<Row>>& runs = RunsLog<Row>();
    if (rows == runs)
        return;
    runs->insert(runs->end(), rows->begin(), rows->end());
    rows = runs;
}

}  // namespace SpiderLogList
