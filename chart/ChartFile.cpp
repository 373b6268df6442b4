/*
 * Runs PaintChart on the device the format selects, which writes through a QBuffer into a byte
 * array. PaintOn wraps the painter's begin and end around that call. A failure in either becomes
 * an empty array, which KeldoraRenderChart turns into an error message.
 */
#include "ChartFile.h"

#include "ChartPainter.h"
#include "ChartText.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

namespace keldora {

namespace {

// The SVG uses it too. A chart 1200 pixels wide becomes a PDF page of 1200 * 72 / 96 = 900 points.
constexpr int PdfResolution = 96;

bool PaintOn(QPaintDevice& device, QSize size, const ChartData& chart) {
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    PaintChart(painter, QSizeF(size), chart);
    // The SVG and PDF devices complete their output in end(), so it has to run before the bytes
    // are returned.
    return painter.end();
}

} // namespace

QByteArray RenderChart(const ChartData& chart, ChartFormat format, QSize size) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
    case ChartFormat::Svg: {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(PdfResolution);
        svg.setTitle(ChartText(N_("Biorhythm chart")));
        if (!PaintOn(svg, size, chart))
            return {};
        break;
    }
    case ChartFormat::Png: {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels; PaintChart's opaque background covers them. The image
        // is null for an empty size.
        if (image.isNull() || !PaintOn(image, size, chart) || !image.save(&buffer, "PNG"))
            return {};
        break;
    }
    case ChartFormat::Pdf: {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(PdfResolution);
        pdf.setTitle(ChartText(N_("Biorhythm chart")));
        pdf.setCreator(QStringLiteral("keldora"));
        // A page exactly the chart's size, so that the PDF shows the same picture as the PNG.
        const QSizeF points(size.width() * 72.0 / PdfResolution,
                            size.height() * 72.0 / PdfResolution);
        // The layout must be set before painting begins. Without margins the painter's origin is
        // the page's corner.
        pdf.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch),
                        QPageLayout::Portrait, QMarginsF()));
        if (!PaintOn(pdf, size, chart))
            return {};
        break;
    }
    }
    return bytes;
}

} // namespace keldora
