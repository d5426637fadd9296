/*
 * Implements PrintSystem on libcups over the default server connection: it lists destinations,
 * looks one up by name, and submits a PDF as a streamed job. Every name must pass
 * is_valid_queue_name before any lookup or job. The results of cupsGetDests2 and cupsAddOption are
 * released by unique_ptr deleters that carry the count the free functions need. print_pdf creates
 * the job, starts the document, writes the data and finishes the document, in that order, and
 * cancels the job if any step after creation fails.
 */
#include "print/cups_print_system.hpp"

#include <cups/cups.h>

#include <algorithm>
#include <memory>

namespace korva::print {
namespace {

constexpr std::string_view kJobTitle = "小票";
constexpr std::string_view kDocumentName = "receipt.pdf";

// Stores the count because cupsFreeDests needs the array's length as well as its pointer.
struct DestsRelease {
  int count;
  void operator()(cups_dest_t* dests) const { cupsFreeDests(count, dests); }
};

struct OptionsRelease {
  int count;
  void operator()(cups_option_t* options) const { cupsFreeOptions(count, options); }
};

// Falls back to a fixed text when libcups has no error string.
Error last_cups_error() {
  const char* text = cupsLastErrorString();
  return fail(text != nullptr && *text != '\0' ? text : "CUPS error");
}

class CupsPrintSystem final : public PrintSystem {
 public:
  std::vector<std::string> printer_names() override {
    cups_dest_t* raw = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &raw);
    const std::unique_ptr<cups_dest_t, DestsRelease> dests(raw, DestsRelease{count});
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      const cups_dest_t& dest = raw[i];
      // Instances (lpoptions presets) repeat their queue's name; the queue is listed once.
      if (dest.instance != nullptr || dest.name == nullptr || *dest.name == '\0') continue;
      names.emplace_back(dest.name);
    }
    return names;
  }

  bool has_printer(const std::string& name) override {
    if (!is_valid_queue_name(name)) return false;
    // Only the lookup's success matters; the single returned destination is freed at once.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr);
    if (dest == nullptr) return false;
    cupsFreeDests(1, dest);
    return true;
  }

  Status print_pdf(const std::string& printer, const std::string& pdf,
                   const PageSize& page) override {
    if (!is_valid_queue_name(printer)) return fail("invalid printer name");
    cups_option_t* raw = nullptr;
    int count = 0;
    // For a 100 mm page this gives Custom.164.40944881889763x283.46456692913387.
    const std::string page_size = custom_page_size_option(page);
    count = cupsAddOption("PageSize", page_size.c_str(), count, &raw);
    // Wrapped only after cupsAddOption, which may reallocate raw; the deleter takes the final
    // count.
    const std::unique_ptr<cups_option_t, OptionsRelease> options(raw, OptionsRelease{count});

    const std::string title(kJobTitle);
    const int job_id = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), title.c_str(), count, raw);
    // A job id of zero or less means the job was not created, so there is nothing to cancel.
    if (job_id <= 0) return last_cups_error();

    const std::string document(kDocumentName);
    // The final 1 marks this as the job's last document.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job_id, document.c_str(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
      // The error is read before the cancel, whose own request can replace libcups's last error.
      auto error = last_cups_error();
      cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job_id, 0);
      return error;
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE) {
      auto error = last_cups_error();
      // Ends the open document request before the job is cancelled.
      cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
      cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job_id, 0);
      return error;
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str()) != IPP_STATUS_OK) {
      auto error = last_cups_error();
      cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job_id, 0);
      return error;
    }
    return ok_status();
  }
};

}  // namespace

bool is_valid_queue_name(std::string_view name) {
  // Names are 1 to 127 bytes; an empty name is refused before any lookup.
  if (name.empty() || name.size() > 127) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // byte <= ' ' covers every control character and the space; bytes above 0x7F stay allowed, so
    // UTF-8 names pass.
    return byte <= ' ' || byte == 0x7F || c == '/' || c == '\\' || c == '?' || c == '\'' ||
           c == '"' || c == '#';
  });
}

std::unique_ptr<PrintSystem> make_cups_print_system() {
  return std::make_unique<CupsPrintSystem>();
}

}  // namespace korva::print
