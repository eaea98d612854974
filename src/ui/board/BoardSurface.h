// The board's drawing surface: for now the empty board in the theme's board colour.
#pragma once

#include "ui/document/Document.h"

#include <QWidget>

namespace quorvel {

class BoardSurface final : public QWidget {
public:
    explicit BoardSurface(QWidget* parent = nullptr);
    void setDocument(DocumentPtr document);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DocumentPtr document_;
};

}  // namespace quorvel
