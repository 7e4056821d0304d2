#pragma once
// Column widths of a list or tree as the windows keep them in the settings
// file ("ColumnsWidth"): each width in decimal followed by ';'.
#include <string>
#include <string_view>
#include <vector>

// Splits a text into items as the older tools' delimited texts do: items end
// at the delimiter or at any blank or control character; an item that starts
// with '"' runs to the next lone '"' ("" stands for one '"'); two delimiters
// in a row give an empty item, and so does a delimiter at the very end.
std::vector<std::string> SplitDelimitedText(std::string_view Text, char Delimiter = ';', char Quote = '"');

// "70;64;48;" for the widths 70, 64 and 48.
std::string SaveColumnWidths(const std::vector<int>& Widths);
// Sets Widths[0 .. min(items, columns) - 1] from the items of Text; an item
// that is not a whole number from 0 up keeps that column's width.
void RestoreColumnWidths(std::string_view Text, std::vector<int>& Widths);
