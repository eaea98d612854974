// The main screen with a scripted host, a manual clock and real document operations, and the notes it is given.
#pragma once

#include "ServiceFakes.h"
#include "ShellParts.h"
#include "TestSupport.h"
#include "app/shell/Controls.h"
#include "app/shell/MainScreen.h"
#include "core/model/DocumentController.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <vector>

namespace quorvel::test {

inline ItemPtr stroke() {
    auto item = std::make_shared<Item>();
    item->id = newId();
    item->kind = ItemKind::pen;
    item->color = "ink";
    item->size = 6;
    item->points = std::vector<Sample>{{10, 10, 0.5}, {40, 40, 0.5}};
    return item;
}

inline PagePtr note(int items, Background background = Background::plain) {
    auto page = std::make_shared<Page>(*newPage(background));
    auto list = std::make_shared<ItemList>();
    for (int i = 0; i < items; ++i) list->push_back(stroke());
    page->items = std::move(list);
    return page;
}

/// A document of notes with the given item counts, showing note `current`.
inline DocumentPtr documentOf(std::vector<int> notes, int current = 0) {
    auto doc = std::make_shared<BoardDocument>(*defaultDocument());
    doc->setupSkipped = true;  // the board, not the setup that a first start shows
    doc->pages.clear();
    for (int n : notes) doc->pages.push_back(note(n));
    doc->current = current;
    return doc;
}

/// Our widgets carry no meta-object of their own, so Qt's findChild cannot tell them apart.
template <typename T>
inline std::vector<T*> childrenOf(QWidget& parent) {
    std::vector<T*> out;
    for (QWidget* w : parent.findChildren<QWidget*>())
        if (auto* t = dynamic_cast<T*>(w)) out.push_back(t);
    return out;
}

template <typename T>
inline T* childOf(QWidget& parent) {
    auto all = childrenOf<T>(parent);
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? nullptr : all.front();
}

/// The main screen with a scripted host, a manual clock and real document operations.
struct Shell : test::ShellParts {
    explicit Shell(DocumentPtr doc = documentOf({0}), QSize size = {1920, 1080}) {
        bridge.respond = [this](std::string_view name, const Json&) -> CommandResult {
            if (name == "window_is_fullscreen") return Json(fullscreen);
            if (name == "save_png_bytes") return Json("/home/teacher/Pictures/Quorvel/x.png");
            if (name == "save_pdf_bytes") return Json("/home/teacher/Pictures/Quorvel/lesson.pdf");
            return Json();
        };
        onToast = [this](std::string text) { screen.showToast(std::move(text)); };
        onUpdatesChanged = [this] { screen.updatesChanged(); };
        onClosePrompt = [this] { screen.closeUpdatePrompt(); };
        screen.resize(size);
        screen.show();
        documents.setLoadedDocument(std::move(doc));
    }

    /// The shown control with accessible name `name`; fails the test when there is none or several.
    QAbstractButton* control(const QString& name) {
        QAbstractButton* found = nullptr;
        for (auto* b : screen.findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisibleTo(&screen)) {
                EXPECT_EQ(found, nullptr) << "two controls named " << name.toStdString();
                found = b;
            }
        EXPECT_NE(found, nullptr) << "no control named " << name.toStdString();
        return found;
    }
    bool shown(const QString& name) {
        for (auto* b : screen.findChildren<QAbstractButton*>())
            if (b->accessibleName() == name && b->isVisibleTo(&screen)) return true;
        return false;
    }
    bool highlighted(const QString& name) { return dynamic_cast<ShellButton*>(control(name))->isHighlighted(); }
    void press(const QString& name) {
        if (QAbstractButton* b = control(name)) b->click();
    }
    const BoardDocument& doc() { return *documents.document(); }
    const UiState& ui() { return screen.uiState(); }
    void key(int code, Qt::KeyboardModifiers mods = {}, QWidget* to = nullptr, const QString& text = {}) {
        QWidget* target = to ? to : QApplication::focusWidget() ? QApplication::focusWidget() : &screen;
        QKeyEvent event(QEvent::KeyPress, code, mods, text);
        QApplication::sendEvent(target, &event);
    }

    bool fullscreen = false;
    MainScreen screen{services()};
};

}  // namespace quorvel::test
