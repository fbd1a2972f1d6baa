// Text recognition on the host: a companion tool reads the picture and answers its lines.
import { invoke } from './bridge';

/**
 * The text of a PNG picture, lines joined by line feeds (empty when there is none). `data` is plain
 * Base64, the part of a data URL after the comma. Rejects with the host's error text.
 */
export const recognizeText = (data: string) => invoke<string>('recognize_text', { data });
