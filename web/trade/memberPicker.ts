/** The member picker's request keys besides the page: the words, any registration time. */
export function memberPickerQuery(words: string, total: number) {
  return { total, showTotal: true, words: words.trim(), created_at: [] as string[] };
}
