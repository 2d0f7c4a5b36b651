// Why a document could not be turned into printer pixels. Nothing reached the printer.
export class RenderFailedError extends Error {
  constructor(message: string, options?: { cause?: unknown }) {
    super(message, options);
    this.name = 'RenderFailedError';
  }
}

export const RENDER_TIMEOUT_MESSAGE = 'Отрисовка не уложилась в отведённое время';
export const RENDER_LOAD_MESSAGE = 'Не удалось отрисовать документ для печати';
export const CANVAS_MESSAGE = 'Не удалось подготовить чек к печати';
