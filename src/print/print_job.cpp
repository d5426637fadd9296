/*
 * Runs one print on the main thread in a fixed order: check the size and byte count, build the
 * image, work out the page, confirm the printer exists, then render to PDF and submit, returning
 * the first failure as the cashier's message.
 */
#include "print/print_job.hpp"

#include <utility>

#include "print/messages.hpp"
#include "print/receipt_bitmap.hpp"
#include "print/receipt_pdf.hpp"

namespace korva::print {

Status run_print_job(PrintSystem& system, PrintJob job) {
  if (auto checked = check_bitmap(job.width, job.height, job.pixels.size()); !checked) {
    return checked;
  }
  auto image = ReceiptImage::create(std::move(job.pixels), job.width, job.height);
  if (!image) return fail(image.error());

  const PageSize page = receipt_page(job.height_mm);
  // The printer is checked after the image is built, so a bad bitmap is reported first.
  if (!system.has_printer(job.printer)) return fail(messages::unknown_printer(job.printer));

  const auto pdf = render_receipt_pdf(*image, page);
  // Rendering and submission failures give the same message; the system's own text is dropped.
  if (!pdf) return fail(std::string(messages::kPrintFailed));
  if (!system.print_pdf(job.printer, *pdf, page)) return fail(std::string(messages::kPrintFailed));
  return ok_status();
}

}  // namespace korva::print
