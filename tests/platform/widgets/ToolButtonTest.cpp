#include "platform/widgets/ToolButton.h"

#include <QCommonStyle>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kIconSide = 16;

QImage ButtonPicture(const QIcon& icon)
{
    return icon.pixmap(kIconSide, kIconSide).toImage();
}

// The icons are the style's own, each picture its own icon, read once: a
// second window takes the same icon; a widget of another style gets that
// style's icons, not the first style's.
TEST(StandardIcon, IsTheStylesPictureReadOncePerStyle)
{
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_DialogSaveButton,
                                               QStyle::SP_FileDialogContentsView,
                                               QStyle::SP_TitleBarNormalButton};
    auto otherStyle = std::make_unique<QCommonStyle>();
    QWidget first;
    QWidget second;
    QWidget otherStyled;
    otherStyled.setStyle(otherStyle.get());
    ASSERT_NE(otherStyled.style(), first.style());
    for (const QStyle::StandardPixmap p : pictures) {
        SCOPED_TRACE(static_cast<int>(p));
        const QIcon icon = StandardIcon(&first, p);
        EXPECT_EQ(ButtonPicture(icon), ButtonPicture(first.style()->standardIcon(p)));
        EXPECT_EQ(StandardIcon(&second, p).cacheKey(), icon.cacheKey());
        const QIcon other = StandardIcon(&otherStyled, p);
        EXPECT_NE(other.cacheKey(), icon.cacheKey());
        EXPECT_EQ(ButtonPicture(other), ButtonPicture(otherStyle->standardIcon(p)));
    }
    EXPECT_NE(StandardIcon(&first, pictures[0]).cacheKey(),
              StandardIcon(&first, pictures[1]).cacheKey());
}

}  // namespace
