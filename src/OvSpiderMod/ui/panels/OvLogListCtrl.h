// The gathering panels' shell and list. COvLogListCtrl is a virtual report list (grid lines,
// full-row selection, no sorting) that asks its panel for texts, images and looks. COvLogPanel is
// a panel with a tool bar above its list view; its handle is a window target, so the crawler's
// posted messages and the tool bar's commands reach the panel's handlers on the GUI thread. Rows
// live in each panel's model; the view is refreshed at most every 100 ms (CCoalescedView).
//
// Thread safety: GUI thread only; workers reach a panel through its handle.
#pragma once

#include <memory>
#include <vector>

#include <wx/listctrl.h>
#include <wx/panel.h>

#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvSpiderMod/ui/common/CoalescedView.h"
#include "OvSpiderMod/ui/panels/model/LogListContext.h"
#include "OvSpiderMod/ui/panels/model/LogListExport.h"

class wxImageList;
class wxStaticText;
class wxToolBar;

namespace SpiderLogList {

// A column of a panel's list: text id and default (section of the panel's word), width, alignment.
struct ColumnSpec {
    const wchar_t* textId;
    const wchar_t* text;
    int width;
    bool rightAligned = false;
};

// A tool bar entry; command 0 is a separator, image -1 a button without image.
struct ToolSpec {
    int image;
    int command;
    const wchar_t* textId;
    const wchar_t* text;
};

// What a virtual list shows; the panel answers it from its model.
class IListRows {
public:
    virtual ~IListRows() = default;
    virtual int GetRowCount() const = 0;
    virtual CString GetCell(int row, int col) const = 0;
    virtual int GetImage(int row) const = 0;
    virtual bool IsBold(int row) const { return (void)row, false; }
    // Shown in red on white (a rejected row).
    virtual bool IsRed(int row) const { return (void)row, false; }
    virtual bool IsChecked(int row) const { return (void)row, false; }
    virtual void OnCheckChanged(int row, bool checked) { (void)row, (void)checked; }
};

class COvLogListCtrl : public wxListCtrl {
public:
    COvLogListCtrl(wxWindow* parent, IListRows& rows, bool checkBoxes);

    wxString OnGetItemText(long item, long column) const override;
    int OnGetItemColumnImage(long item, long column) const override;
    wxItemAttr* OnGetItemAttr(long item) const override;
    bool OnGetItemIsChecked(long item) const override;

private:
    IListRows& m_rows;
    mutable wxItemAttr m_bold;
    mutable wxItemAttr m_red;
};

class COvLogPanel : public wxPanel, public CWnd {
public:
    // word: the page word of the panel's texts ("SPIDERTASKLIST", ...).
    explicit COvLogPanel(const wchar_t* word);
    ~COvLogPanel() override;

    // Builds the own context from the XML and the window as a child of parent in the rectangle
    // (null: the parent's client area). FALSE when the context cannot be made or names no act
    // instance the metadata knows: no window was made, and the caller deletes the object.
    BOOL Create(DWORD style, const CRect* rect, wxWindow* parent, UINT id, BOOL autoDelete,
                const wchar_t* contextXml);

    wxWindow* GetWxWindow() override { return this; }
    // The crawler's messages, the private range 0x1400-0x23FF and commands; a handler's exception
    // is logged here and the GUI goes on.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    wxToolBar* GetToolBar() const { return m_toolBar; }
    wxWindow* GetListWindow() const { return m_listWindow; }
    CString GetCaptionText() const;
    // Updates the view now (tests; the timer does it otherwise).
    void FlushView() { m_view.Flush(); }
    const SpiderUi::CCoalescedView& GetView() const { return m_view; }
    // The selected rows, in order.
    virtual std::vector<int> GetSelectedRows() const;

protected:
    // The column's shown width in pixels.
    virtual int GetColumnWidth(int col) const;
    // Whether "PAM_HIDEMINITOOLBAR" may hide the tool bar.
    virtual bool HonoursHideToolBar() const { return false; }
    // Makes the list window (a COvLogListCtrl by default) and its columns.
    virtual wxWindow* MakeListWindow();
    // The row images' bitmaps (m_rowImageIndexes).
    std::vector<wxBitmap> RowBitmaps() const;
    virtual IListRows& Rows() = 0;
    // Called once the window and the context exist (registration, first rows).
    virtual void OnCreated() {}
    // A message for the list; answers its result.
    virtual LRESULT OnListMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnListCommand(int command) = 0;
    // Extra controls of the tool bar, put after the caption.
    virtual void AddToolControls(wxToolBar* toolBar) { (void)toolBar; }

    void SetColumns(std::vector<ColumnSpec> columns) { m_columns = std::move(columns); }
    void SetToolBar(const wchar_t* captionId, const wchar_t* caption, std::vector<ToolSpec> tools,
                    std::vector<int> images);
    void SetCaptionText(const CString& text);
    // Marks rows dirty for the next view update.
    void MarkDirty(int first, int last) { m_view.MarkDirty(first, last); }
    // The view: count, rows, scroll to the newest row when asked.
    virtual void UpdateView(int first, int last);
    void SetScrollToNewest(bool scroll) { m_scrollToNewest = scroll; }

    CString Text(const wchar_t* key, const wchar_t* defaultText) const;
    CLogListContext& Context() { return m_context; }
    bool ToolBarShown() const { return m_toolBar != nullptr; }
    // Every row's cells, for the export.
    CLogListExport::Rows AllRows();
    // Asks for a file and writes the rows (txt or xls); only a file just written is opened.
    void SaveLogListToFile();
    COvLogListCtrl* ReportList() const;

    const CString m_word;
    std::vector<ColumnSpec> m_columns;

private:
    void BuildToolBar();

    CLogListContext m_context;
    SpiderUi::CCoalescedView m_view;
    wxToolBar* m_toolBar = nullptr;
    wxStaticText* m_caption = nullptr;
    wxWindow* m_listWindow = nullptr;
    std::unique_ptr<wxImageList> m_rowImages;
    const wchar_t* m_captionId = nullptr;
    const wchar_t* m_captionDefault = nullptr;
    std::vector<ToolSpec> m_tools;
    std::vector<int> m_toolImages;
    bool m_scrollToNewest = true;

protected:
    std::vector<int> m_rowImageIndexes;  // shared small images, in row-image order
};

// The shared small image of the index as a bitmap (a stock icon when the module has none).
wxBitmap SmallImage(int index);

}  // namespace SpiderLogList
