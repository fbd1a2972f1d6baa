// What a bubble shows (`FilterMessage`). Apart from the addresses, because rendering text brings in Markdown and
// highlighting, which only the chat view needs: the conversation list, loaded first, wants the addresses alone.
import { isMe, isCallRecord } from './message-view';
import { chatMediaUrl, isPictureData, isWebAddress, site, stickerUrl, type MediaSite } from './media-address';
import { renderMessageText } from './render';
import { parseJsonObject, textField, type ViewMessage } from './types';
import { Format } from '../protocol/codes';

/** The user's own local copy of a picture or cover, when it is one we can show. */
function localCopy(m: ViewMessage): string {
  const copy = m.Chatappendixscontent ?? '';
  return isPictureData(copy) || isWebAddress(copy) ? copy : '';
}

/**
 * What a bubble shows (`FilterMessage`): sanitized HTML for text, else the address of its picture (thumbnail,
 * video cover, map snapshot, sticker); "" when the format shows no picture.
 */
export function FilterMessage(m: ViewMessage, userId: number, s: MediaSite = site()): string {
  const content = parseJsonObject(m.content);
  const own = isMe(m, userId) ? localCopy(m) : '';
  switch (Number(m.format)) {
    case Format.Text:
      return isCallRecord(m) ? '' : renderMessageText(m.content ?? '');
    case Format.Picture:
      return own || chatMediaUrl(textField(content, 'thumb') || textField(content, 'image'), s);
    case Format.Video:
      return own || chatMediaUrl(textField(content, 'image'), s);
    case Format.Location:
      return chatMediaUrl(textField(content, 'image'), s);
    case Format.Sticker:
      return stickerUrl(textField(content, 'itemId'), s);
    default:
      return '';
  }
}
