function varargout = pass_outputs_on (f, varargin)
  % A wrapper that asks F for as many outputs as its own caller asked for.
  [varargout{1:nargout}] = f (varargin{:});
end
