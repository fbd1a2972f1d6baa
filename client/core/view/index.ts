// The message view's pure logic: emoji, rendering and sanitizing, time labels, layout, media sizes, paging.
export * from './emoji-table';
export * from './emoji-codec';
export * from './render';
export { renderMarkdown } from './markdown';
export { detectLinks, linkifyHtml, linkTarget, type TextPiece } from './links';
export { sanitizeHtml, escapeHtml, highlightedName, toPlainText, type SanitizeProfile } from './sanitize';
export * from './time';
export * from './message-view';
export * from './media-layout';
export * from './media-address';
export * from './bubble-content';
export * from './burn';
export * from './paging';
export { parseJsonObject, textField, type ViewMessage } from './types';
