#pragma once
// A colour swatch in a two-colour frame whose look switches between pressed
// (Style 1) and unpressed; clicks and mouse input on the swatch go to the host.
// Its seven settings are kept in the host window's property store.
#include <QFrame>
#include <QVariantMap>

class QLabel;

class KEColorContainer : public QWidget {
    Q_OBJECT
public:
    explicit KEColorContainer(QWidget* parent = nullptr);

    QString ColorTipText() const;
    void setColorTipText(const QString& text);
    qint32 BackColor() const { return m_back; }
    void setBackColor(qint32 color);
    bool Enabled() const { return isEnabled(); }
    void setEnabledState(bool enabled);
    void Refresh() { update(); }
    int Style() const { return m_style; }
    void setStyle(int style);
    qint32 InnerBorderColor() const { return m_innerBorder; }
    void setInnerBorderColor(qint32 color);
    qint32 EdgePressedColor() const { return m_pressed; }
    void setEdgePressedColor(qint32 color);
    qint32 EdgeUnPressedColor() const { return m_unpressed; }
    void setEdgeUnPressedColor(qint32 color);

    // The colour the frame shows now (EdgePressedColor for Style 1).
    qint32 FrameColor() const { return m_frame; }
    QWidget* picColor() const { return m_swatch; }
    QWidget* EdgeInner() const { return m_inner; }

    // Saving to and loading from the host's property store (keys "BackColor",
    // "Enabled", "Style", "InnerBorderColor", "EdgePressedColor",
    // "EdgeUnPressedColor", "ColorTipText").
    void WriteProperties(QVariantMap& store) const;
    void ReadProperties(const QVariantMap& store);
    // Shows the loaded values (frame, inner fill, inner border).
    void ShowLoaded();

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, float x, float y);
    void MouseMove(int button, int shift, float x, float y);
    void MouseUp(int button, int shift, float x, float y);
    void PropertyChanged(const QString& name);

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFrame();
    void layoutParts();

    QWidget* m_inner;
    QWidget* m_swatch;
    qint32 m_back;
    int m_style = 0;
    qint32 m_innerBorder = 0;
    qint32 m_pressed = 0xFFFFFF;
    qint32 m_unpressed;
    qint32 m_frame;
    bool m_pressedInside = false;
};
