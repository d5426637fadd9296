#pragma once
// The machine's printing system as receipt printing sees it. The CUPS implementation
// is in cups_print_system; tests substitute their own.
#include <string>
#include <vector>

#include "korva/result.hpp"
#include "print/page_geometry.hpp"

namespace korva::print {

class PrintSystem {
 public:
  PrintSystem() = default;
  PrintSystem(const PrintSystem&) = delete;
  PrintSystem& operator=(const PrintSystem&) = delete;
  virtual ~PrintSystem() = default;

  // The printers' names in the order the system gives them, empty names left out.
  virtual std::vector<std::string> printer_names() = 0;

  // Whether a printer of exactly this name is installed.
  virtual bool has_printer(const std::string& name) = 0;

  // Submits one PDF document as a job of its own on page size `page`. Succeeds once the
  // system has accepted the whole job; the error is the system's own text.
  virtual Status print_pdf(const std::string& printer, const std::string& pdf,
                           const PageSize& page) = 0;
};

}  // namespace korva::print
