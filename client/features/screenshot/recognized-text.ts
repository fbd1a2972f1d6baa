// The recogniser may set spaces between Chinese characters; between Latin words they belong.
const SPACE_BETWEEN_IDEOGRAPHS = /([\u4e00-\u9fa5])\s+([\u4e00-\u9fa5])/g;

export function tidyRecognizedText(text: string): string {
  let tidy = text.trim();
  for (;;) {
    const next = tidy.replace(SPACE_BETWEEN_IDEOGRAPHS, '$1$2');
    if (next === tidy) return tidy;
    tidy = next;
  }
}
